#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStopGrace = std::chrono::seconds(2);

// When the stop was asked for (nanoseconds on the steady clock; 0: not yet).
std::atomic<int64_t> stopAsked{0};

// A tool's deadline: its own, cut to two seconds past the stop (or past
// its start, when it started after the stop).
Clock::time_point deadlineOf(Clock::time_point start, Clock::time_point own) {
  const int64_t asked = stopAsked.load();
  if (asked == 0) return own;
  const Clock::time_point stop{Clock::duration(asked)};
  return std::min(own, std::max(start, stop) + kStopGrace);
}

// Reads both pipes until they close or the deadline passes (looked at
// again every tenth of a second: a stop may move it).
void collect(int outFd, int errFd, ToolRun* run, Clock::time_point start, Clock::time_point own) {
  struct pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&run->output, &run->errorOutput};
  while (p[0].fd >= 0 || p[1].fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadlineOf(start, own) - Clock::now());
    if (left.count() <= 0) return;
    if (poll(p, 2, static_cast<int>(std::min<int64_t>(left.count(), 100))) < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !p[i].revents) continue;
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) into[i]->append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) p[i].fd = -1;
    }
  }
}

// How a tool starts: standard input from /dev/null, output to outFd (or
// /dev/null when -1), errors to errFd, no signal blocked or ignored,
// whatever ours are. Every step is checked: a tool left with our terminal
// as its input could take the panel's keys.
class StartSetup {
 public:
  StartSetup() {
    haveActions_ = posix_spawn_file_actions_init(&actions) == 0;
    haveAttr_ = posix_spawnattr_init(&attr) == 0;
  }
  ~StartSetup() {
    if (haveActions_) posix_spawn_file_actions_destroy(&actions);
    if (haveAttr_) posix_spawnattr_destroy(&attr);
  }
  StartSetup(const StartSetup&) = delete;
  StartSetup& operator=(const StartSetup&) = delete;

  /// 0, or the first step's error.
  int prepare(int outFd, int errFd) {
    if (!haveActions_ || !haveAttr_) return ENOMEM;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int r = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0)) return r;
    if (int r = outFd >= 0 ? posix_spawn_file_actions_adddup2(&actions, outFd, 1)
                           : posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0))
      return r;
    if (int r = posix_spawn_file_actions_adddup2(&actions, errFd, 2)) return r;
    if (int r = posix_spawnattr_setsigmask(&attr, &none)) return r;
    if (int r = posix_spawnattr_setsigdefault(&attr, &all)) return r;
    return posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;

 private:
  bool haveActions_, haveAttr_;
};

}  // namespace

void toolsForStop() {
  int64_t expected = 0;
  stopAsked.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
}

ToolRun runTool(const std::vector<std::string>& command, bool wantOutput, int seconds) {
  ToolRun run;
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe2(err, O_CLOEXEC) != 0 || (wantOutput && pipe2(out, O_CLOEXEC) != 0)) {
    run.startError = strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return run;
  }
  pid_t pid;
  int failed;
  bool prepared;
  {
    StartSetup setup;
    failed = setup.prepare(wantOutput ? out[1] : -1, err[1]);
    prepared = failed == 0;
    if (prepared) failed = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
  }
  close(err[1]);
  if (wantOutput) close(out[1]);
  if (failed) {
    close(err[0]);
    if (wantOutput) close(out[0]);
    run.startError = prepared ? strerror(failed) : std::string("its start could not be prepared: ") + strerror(failed);
    return run;
  }
  run.started = true;

  const auto start = Clock::now(), own = start + std::chrono::seconds(seconds);
  collect(out[0], err[0], &run, start, own);
  close(err[0]);
  if (wantOutput) close(out[0]);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return run;
    if (Clock::now() > deadlineOf(start, own)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.finished = true;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
