#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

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

// Milliseconds until the deadline, at most a tenth of a second (a stop
// may move it); 0 once it has passed.
int waitStep(Clock::time_point start, Clock::time_point own) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadlineOf(start, own) - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 100));
}

// Reads both pipes until they close, the deadline passes or a tool has
// printed more than anyone's answer can be (then run->overflowed).
void collect(int outFd, int errFd, ToolRun* run, Clock::time_point start, Clock::time_point own) {
  struct pollfd p[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&run->output, &run->errorOutput};
  while (p[0].fd >= 0 || p[1].fd >= 0) {
    const int step = waitStep(start, own);
    if (step == 0) return;
    if (poll(p, 2, step) < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !p[i].revents) continue;
      char buf[65536];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0 && into[i]->size() + static_cast<size_t>(n) > kMostToolOutput) {
        run->overflowed = true;
        return;
      }
      if (n > 0) into[i]->append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) p[i].fd = -1;
    }
  }
}

// Waits on the process's pidfd until it ends or the deadline passes;
// true with its exit status when it ended.
bool awaitEnd(int process, pid_t pid, int* status, Clock::time_point start, Clock::time_point own) {
  struct pollfd ended = {process, POLLIN, 0};
  for (;;) {
    const int step = waitStep(start, own);
    if (step == 0) return false;
    const int ready = poll(&ended, 1, step);
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) return waitpid(pid, status, 0) == pid;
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
  // A pidfd names this very child, waited on without a polling loop.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  run.started = true;

  const auto start = Clock::now(), own = start + std::chrono::seconds(seconds);
  collect(out[0], err[0], &run, start, own);
  close(err[0]);
  if (wantOutput) close(out[0]);
  int status = 0;
  const bool ended = !run.overflowed && process >= 0 && awaitEnd(process, pid, &status, start, own);
  if (process >= 0) close(process);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (run.overflowed) {
      run.output.clear();
      run.errorOutput.clear();
    }
    return run;
  }
  run.finished = true;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

int startProgram(const std::vector<std::string>& command, std::string* why, int* output) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int out[2] = {-1, -1};
  pid_t pid = 0;
  int failed = null < 0 || (output && pipe2(out, O_CLOEXEC) != 0) ? errno : 0;
  if (!failed) {
    StartSetup setup;
    failed = setup.prepare(out[1], null);
    short flags = 0;
    if (!failed) failed = posix_spawnattr_getflags(&setup.attr, &flags);
    // A session of its own: the terminal's hang-up and job control never reach it.
    if (!failed) failed = posix_spawnattr_setflags(&setup.attr, flags | POSIX_SPAWN_SETSID);
    if (!failed) failed = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), environ);
  }
  if (null >= 0) close(null);
  if (out[1] >= 0) close(out[1]);
  if (failed) {
    if (out[0] >= 0) close(out[0]);
    *why = command[0] + " could not be started (" + strerror(failed) + ")";
    return 0;
  }
  if (output) *output = out[0];
  return pid;
}

bool endsWithin(int pid, int milliseconds) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return errno == ESRCH;  // already gone
  pollfd p = {process, POLLIN, 0};
  const bool ended = poll(&p, 1, milliseconds) > 0;
  close(process);
  if (ended) waitpid(pid, nullptr, WNOHANG);  // a child of ours is reaped
  return ended;
}

void endProgram(int pid) {
  // Through a pidfd: the signals reach this process, never a later one
  // given the same pid.
  const int process = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (process < 0) return;
  const auto signal = [process](int sig) { return syscall(SYS_pidfd_send_signal, process, sig, nullptr, 0) == 0; };
  pollfd p = {process, POLLIN, 0};
  if (signal(SIGTERM) && poll(&p, 1, 2000) <= 0) {
    signal(SIGKILL);
    poll(&p, 1, 2000);
  }
  close(process);
  waitpid(pid, nullptr, WNOHANG);  // a child of ours is reaped
}
