#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "platform/files.h"
#include "platform/sem.h"
#include "platform/session.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "test_util.h"

namespace {

class PlatformTest : public InTempDir {
 protected:
  void TearDown() override {
    semResetForTests();
    InTempDir::TearDown();
  }
};

TEST_F(PlatformTest, ManyPostsGiveOneWakeUpAndAResetConsumesThem) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTEVENT", &hev, 0, false), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(hev, 0), ERROR_TIMEOUT);  // reset at creation
  HEV opened = 0;
  ASSERT_EQ(DosOpenEventSem("\\SEM32\\TESTEVENT", &opened), NO_ERROR);
  for (int i = 0; i < 5; ++i) DosPostEventSem(opened);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), NO_ERROR);
  uint32_t posts = 0;
  DosResetEventSem(hev, &posts);
  EXPECT_EQ(posts, 5u);
  EXPECT_EQ(DosWaitEventSem(hev, 0), ERROR_TIMEOUT);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\OTHER", &opened), ERROR_SEM_NOT_FOUND);
}

TEST_F(PlatformTest, ASecondProcessCannotCreateTheSameNames) {
  HEV hev;
  HMTX hmtx;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTNAME", &hev, 0, false), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem("\\SEM32\\TESTNAME2", &hmtx, 0, false), NO_ERROR);
  pid_t child = fork();
  if (child == 0) {
    semResetForTests();  // forget the parent's copies; its locks stay held
    HEV h2;
    HMTX m2;
    _exit((DosCreateEventSem("\\SEM32\\TESTNAME", &h2, 0, false) == ERROR_DUPLICATE_NAME) +
          2 * (DosCreateMutexSem("\\SEM32\\TESTNAME2", &m2, 0, false) == ERROR_DUPLICATE_NAME));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(PlatformTest, PostFromAnotherThreadWakesTheWaiter) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTWAKE", &hev, 0, false), NO_ERROR);
  std::thread poster([hev] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DosPostEventSem(hev);
  });
  EXPECT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  poster.join();
}

TEST_F(PlatformTest, TimerPostsEachIntervalAndStopsPromptly) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTTIMER", &hev, 0, false), NO_ERROR);
  HTIMER timer;
  ASSERT_EQ(DosStartTimer(10, hev, &timer), NO_ERROR);
  int wakes = 0;
  while (wakes < 3 && DosWaitEventSem(hev, 5000) == NO_ERROR) {
    DosResetEventSem(hev, nullptr);
    ++wakes;
  }
  EXPECT_EQ(wakes, 3);
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
  DosResetEventSem(hev, nullptr);
  EXPECT_EQ(DosWaitEventSem(hev, 50), ERROR_TIMEOUT);  // no more posts
  EXPECT_EQ(DosStopTimer(timer), ERROR_INVALID_HANDLE);
}

// A suspend is a due time in the past on the boot-time clock: ten missed
// intervals give one post at once, then the rhythm goes on. A long
// interval leaves no room for a second post, however slow the machine.
TEST_F(PlatformTest, TimerDueDuringSuspendPostsOnceThenKeepsItsRhythm) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTCATCHUP", &hev, 0, false), NO_ERROR);
  HTIMER timer;
  ASSERT_EQ(timerStartDue(60000, -600000, hev, &timer), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for wrong extra posts
  uint32_t posts = 0;
  DosResetEventSem(hev, &posts);
  EXPECT_EQ(posts, 1u);
  EXPECT_EQ(DosWaitEventSem(hev, 100), ERROR_TIMEOUT);  // the next one is an interval away
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);

  // The rhythm after the catch-up post: a post again one interval on.
  ASSERT_EQ(timerStartDue(200, -2000, hev, &timer), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  DosResetEventSem(hev, nullptr);
  EXPECT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
}

// A step of the wall clock makes an image only once it moved a minute or
// more either way; a virtual machine catching up steps it by milliseconds.
TEST(TimerTest, ClockStepThreshold) {
  const struct {
    int64_t before, now;
    bool posts;
  } cases[] = {
      {1000, 1001, false},         {0, 59999, false}, {0, 60000, true},  {0, -60000, true},
      {5000, 5000 - 59999, false}, {0, 3600000, true}, {-60000, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clockStepMovesTheSun(c.before, c.now), c.posts) << c.before << " -> " << c.now;
}

// A line of the kernel's lock table names the holder only for an
// exclusive flock on the very device and inode.
TEST(LockTableTest, DeviceAndInodeBothMatch) {
  const struct {
    const char* line;
    int pid;
  } cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF\n", 4242},
      {"1: FLOCK  ADVISORY  WRITE 4242 fd:02:1234 0 EOF\n", 0},  // the same inode on another device
      {"1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF\n", 0},
      {"1: FLOCK  ADVISORY  WRITE 4242 fd:01:12345 0 EOF\n", 0},
      {"1: FLOCK  ADVISORY  READ  4242 fd:01:1234 0 EOF\n", 0},
      {"1: POSIX  ADVISORY  WRITE 4242 fd:01:1234 0 EOF\n", 0},
      {"2: -> FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF\n", 0},  // a waiter, not the holder
      {"1: FLOCK  ADVISORY  WRITE -1 fd:01:1234 0 EOF\n", 0},
      {"garbage", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(lockTableHolder(c.line, 0xfd, 1, 1234), c.pid) << c.line;
}

// The sockets whose end is the session's end, as each variable names them.
TEST(SessionTest, EveryEndpointFromTheEnvironment) {
  const struct {
    std::map<std::string, std::string> env;
    std::vector<std::string> endpoints;
  } cases[] = {
      {{{"DISPLAY", ":0"}}, {"/tmp/.X11-unix/X0"}},
      {{{"DISPLAY", "unix:12.1"}}, {"/tmp/.X11-unix/X12"}},
      {{{"DISPLAY", "remote:0"}}, {}},  // not a local socket
      {{{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}, {"/run/user/7/wayland-1"}},
      {{{"WAYLAND_DISPLAY", "/tmp/w-0"}}, {"/tmp/w-0"}},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/7/bus,guid=ab"}}, {"/run/user/7/bus"}},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x"}}, {"@/tmp/dbus-x"}},
      {{{"DBUS_SESSION_BUS_ADDRESS", "tcp:host=a,port=1"}}, {}},
      {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/r"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/r/bus"}},
       {"/tmp/.X11-unix/X1", "/r/wayland-0", "/r/bus"}},
  };
  for (const auto& c : cases) {
    const auto env = [&](const char* name) {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(sessionEndpoints(env), c.endpoints) << c.env.begin()->second;
  }
}

// Only a directory of this user's that others can neither enter nor write
// holds the locks.
TEST_F(PlatformTest, LockDirectoryMustBePrivate) {
  const struct {
    const char* name;
    int mode;  // -1: not made here
    bool accepted;
  } cases[] = {
      {"d700", 0700, true}, {"d770", 0770, false}, {"d755", 0755, false}, {"d750", 0750, false},
      {"d702", 0702, false}, {"d777", 0777, false}, {"link", -1, false}, {"file", -1, false},
      {"missing", -1, false},
  };
  ASSERT_EQ(symlink("d700", "link"), 0);
  writeBytes("file", {});
  for (const auto& c : cases) {
    if (c.mode >= 0) {
      ASSERT_EQ(mkdir(c.name, 0700), 0);
      ASSERT_EQ(chmod(c.name, c.mode), 0);  // past the umask
    }
    EXPECT_EQ(ownPrivateDirectory(dir + "/" + c.name), c.accepted) << c.name;
  }
}

// HELIORAMA_SCREEN: exactly WIDTHxHEIGHT, each 1 to 32767 (a bitmap's 16
// bits); anything else gives 0.
TEST(ScreenSizeTest, TheVariableIsReadStrictly) {
  const struct {
    const char* value;
    int width, height;
  } cases[] = {
      {"32767x1", 32767, 1}, {"1x32767", 1, 32767}, {"32768x1", 0, 0}, {"1x32768", 0, 0},
      {"640x480", 640, 480}, {"0x5", 0, 0},         {"5x", 0, 0},      {" 5x5", 0, 0},
  };
  for (const auto& c : cases) {
    setenv("HELIORAMA_SCREEN", c.value, 1);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), c.width) << c.value;
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), c.height) << c.value;
  }
  unsetenv("HELIORAMA_SCREEN");
}

// A copy of ours is known by its program file, not by its name: a file
// named globe through a link of another name, or this very program; not
// another program started through a link named globe, nor one of another
// user.
TEST_F(PlatformTest, OnlyOurOwnProgramCounts) {
  ASSERT_EQ(system("cp /bin/sleep globe && cp /bin/sleep globex && ln -s globe earth && ln -s /bin/sleep fake && "
                   "mkdir bin && ln -s ../fake bin/globe"),
            0);
  const struct {
    const char* program;  // null: a fork of this program
    bool otherUser;
    bool ours;
  } cases[] = {
      {"./globe", false, true}, {"./earth", false, true},    {"./globex", false, false},
      {"bin/globe", false, false}, {nullptr, false, true},  {nullptr, true, false},
  };
  for (const auto& c : cases) {
    if (c.otherUser && geteuid() != 0) continue;  // only root can become another user
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
      if (c.otherUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      if (!c.program) {
        if (write(ready[1], "", 1) != 1) _exit(1);
        pause();
      }
      execl(c.program, c.program, "30", nullptr);  // the pipe closes at exec
      _exit(1);
    }
    char byte;
    close(ready[1]);
    ASSERT_GE(read(ready[0], &byte, 1), 0);
    const char* what = c.program ? c.program : "this program";
    EXPECT_EQ(processIsOurs(child, "globe"), c.ours) << what << (c.otherUser ? " of another user" : "");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(processIsOurs(child, "globe")) << what << " gone";
    close(ready[0]);
  }
  EXPECT_FALSE(processIsOurs(0, "globe"));
  EXPECT_FALSE(processIsOurs(-1, "globe"));
}

TEST_F(PlatformTest, TimerStopsAtOnceDuringALongWait) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTLONG", &hev, 0, false), NO_ERROR);
  HTIMER timer;
  ASSERT_EQ(DosStartTimer(3600 * 1000, hev, &timer), NO_ERROR);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  EXPECT_EQ(DosWaitEventSem(hev, 50), ERROR_TIMEOUT);
}

TEST_F(PlatformTest, ReaderAndReplacerExcludeEachOther) {
  writeBytes("users.nfo", {1, 2});
  {
    SharedFile reader("users.nfo");
    ASSERT_TRUE(reader.isOpen());
    ReplacingFile writer;
    EXPECT_FALSE(writer.open("users.nfo"));
  }
  ReplacingFile writer;
  ASSERT_TRUE(writer.open("users.nfo"));
  EXPECT_FALSE(SharedFile("users.nfo").isOpen());  // the writer holds it
  ASSERT_TRUE(writer.write("abc", 3));
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(readBytes("users.nfo"), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_FALSE(SharedFile("missing").isOpen());
}

TEST_F(PlatformTest, AbandonedFileLeavesTheOldOneAndNoTemporary) {
  writeBytes("GLOBE.CFG", {7});
  {
    ReplacingFile writer;
    ASSERT_TRUE(writer.open("GLOBE.CFG"));
    writer.write("xx", 2);
  }
  EXPECT_EQ(readBytes("GLOBE.CFG"), std::vector<uint8_t>{7});
  EXPECT_EQ(runCommand("ls"), "GLOBE.CFG\n");
}

// A picture written whole: cut back to its size from the page it ends in,
// and where the file system takes direct writes, none of it left in the
// system's cache. Memory that does not start a page is refused that way
// and written through the cache.
TEST_F(PlatformTest, AWholeFileIsItsBytesAndSkipsTheCache) {
  const int probe = ::open("probe", O_WRONLY | O_CREAT | O_DIRECT, 0600);
  const bool direct = probe >= 0;
  if (probe >= 0) ::close(probe);
  const long page = sysconf(_SC_PAGESIZE);
  for (const size_t size : {size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{3 << 20} + 26})
    for (const size_t shift : {size_t{0}, size_t{1}}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << shift << " past a page");
      PageMemory memory;
      ASSERT_TRUE(memory.take(size + shift));
      for (size_t k = 0; k < size; ++k) memory.data()[shift + k] = static_cast<uint8_t>(k * 7 + size);
      ReplacingFile writer;
      ASSERT_TRUE(writer.open("picture.bmp"));
      ASSERT_TRUE(writer.writeWhole(memory.data() + shift, size));
      ASSERT_TRUE(writer.commit());
      if (direct && !shift) {
        // Before anything reads it: the pages the system holds of it.
        const int fd = ::open("picture.bmp", O_RDONLY);
        ASSERT_GE(fd, 0);
        void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        ASSERT_NE(map, MAP_FAILED);
        std::vector<unsigned char> held((size + page - 1) / page);
        ASSERT_EQ(mincore(map, size, held.data()), 0);
        munmap(map, size);
        EXPECT_EQ(std::count_if(held.begin(), held.end(), [](unsigned char c) { return c & 1; }), 0);
      }
      const std::vector<uint8_t> bytes = readBytes("picture.bmp");
      ASSERT_EQ(bytes.size(), size);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.data() + shift));
    }
}

// On battery: no mains supply online and a battery discharging.
TEST_F(PlatformTest, BatteryFromThePowerSupplies) {
  const struct {
    std::vector<std::pair<std::string, std::string>> files;  // path under the tree, content
    bool battery;
  } cases[] = {
      {{}, false},
      {{{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"}, {"BAT0/status", "Charging"}}, false},
      {{{"AC/type", "Mains"}, {"AC/online", "0"}, {"BAT0/type", "Battery"}, {"BAT0/status", "Discharging"}}, true},
      {{{"BAT0/type", "Battery"}, {"BAT0/status", "Discharging"}}, true},
      {{{"BAT0/type", "Battery"}, {"BAT0/status", "Full"}}, false},
      {{{"AC/type", "Mains"}, {"AC/online", "1"}, {"BAT0/type", "Battery"}, {"BAT0/status", "Discharging"}}, false},
      {{{"hid-mouse/type", "Battery"}, {"hid-mouse/status", "Discharging"}, {"ADP1/type", "Mains"}, {"ADP1/online", "1"}},
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string tree = dir + "/power" + std::to_string(n++);
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    for (const auto& [path, text] : c.files) {
      mkdir((tree + "/" + path.substr(0, path.find('/'))).c_str(), 0700);
      const std::string line = text + "\n";
      writeBytes(tree + "/" + path, std::vector<uint8_t>(line.begin(), line.end()));
    }
    setenv("HELIORAMA_POWER_SUPPLY_DIR", tree.c_str(), 1);
    EXPECT_EQ(onBattery(), c.battery) << tree;
  }
  unsetenv("HELIORAMA_POWER_SUPPLY_DIR");
}

TEST_F(PlatformTest, FilesAreReadWithABound) {
  ASSERT_EQ(system("printf 'abc' > small && truncate -s 30G sparse && mkfifo fifo"), 0);
  const struct {
    std::string path;
    size_t most;
    bool read;
    std::string text, why;
  } cases[] = {
      {"small", 3, true, "abc", ""},
      {"small", 2, false, "", "small is larger than 2 bytes"},
      {"missing", 2, true, "", ""},
      {"sparse", kMostSettingsBytes, false, "", "sparse is larger than 1048576 bytes"},
      {"fifo", 10, false, "", "fifo is not a regular file"},
      {"/proc/self/stat", kMostKernelValue, true, "", ""},  // says 0 bytes, holds more
  };
  for (const auto& c : cases) {
    std::string text = "left over", why;
    EXPECT_EQ(readRegularFile(c.path, c.most, &text, &why), c.read) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
    if (c.path[0] != '/') EXPECT_EQ(text, c.text) << c.path;
    else EXPECT_EQ(text.compare(0, std::to_string(getpid()).size() + 2, std::to_string(getpid()) + " ("), 0);
  }
}

TEST_F(PlatformTest, AProcessIsKnownByPidStartUserAndSession) {
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  const struct {
    const char* environment;  // set in the child before it sleeps
    bool otherUser;
    bool same;
  } cases[] = {
      {"", false, true},
      {"WAYLAND_DISPLAY=wayland-1", false, false},
      {"XDG_RUNTIME_DIR=/run/user/elsewhere", false, false},  // the same socket name, another session
      {"DISPLAY=:7", false, false},
      {"WAYLAND_DISPLAY=", false, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    if (c.otherUser && geteuid() != 0) continue;  // only root can become another user
    const std::string set = c.environment;
    const pid_t child = fork();
    if (child == 0) {
      if (c.otherUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
      const std::string sleeper = "exec -a swaybg sleep 30";
      if (set.empty()) execl("/bin/bash", "bash", "-c", sleeper.c_str(), nullptr);
      else execl("/usr/bin/env", "env", set.c_str(), "/bin/bash", "-c", sleeper.c_str(), nullptr);
      _exit(1);
    }
    RunningProcess p;
    for (int k = 0; k < 500 && !(runningProcess(child, &p) && p.argv[0] == "swaybg"); ++k) usleep(10000);
    ASSERT_EQ(p.argv, (std::vector<std::string>{"swaybg", "30"})) << set;
    EXPECT_EQ(p.uid, c.otherUser ? 65534u : getuid());
    EXPECT_EQ(inThisSession(p), c.same) << set << (c.otherUser ? " of another user" : "");
    bool listed = false;
    for (const RunningProcess& q : runningProcesses("swaybg")) listed = listed || (q.pid == child && q.started == p.started);
    EXPECT_TRUE(listed);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(runningProcess(child, &p)) << "gone";
  }
  RunningProcess self;
  ASSERT_TRUE(runningProcess(getpid(), &self));
  RunningProcess again;
  ASSERT_TRUE(runningProcess(getpid(), &again));
  EXPECT_EQ(self.started, again.started);
  EXPECT_GT(self.started, 0u);
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
