#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/files.h"
#include "platform/sem.h"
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
// intervals give one post at once, then the rhythm goes on.
TEST_F(PlatformTest, TimerDueDuringSuspendPostsOnceThenKeepsItsRhythm) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTCATCHUP", &hev, 0, false), NO_ERROR);
  HTIMER timer;
  ASSERT_EQ(timerStartDue(300, -3000, hev, &timer), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hev, 200), NO_ERROR);
  uint32_t posts = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DosResetEventSem(hev, &posts);
  EXPECT_EQ(posts, 1u);
  EXPECT_EQ(DosWaitEventSem(hev, 100), ERROR_TIMEOUT);  // nothing more before the next interval
  EXPECT_EQ(DosWaitEventSem(hev, 2000), NO_ERROR);
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
}

// Steps of the wall clock by a millisecond, as a virtual machine's clock
// makes them many times a second while it catches up, make no image each.
// Stepping the clock needs root: skipped otherwise.
TEST_F(PlatformTest, TinyClockStepsPostNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "stepping the clock needs root";
  HEV hev;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\TESTSTEPS", &hev, 0, false), NO_ERROR);
  HTIMER timer;
  ASSERT_EQ(DosStartTimer(3600 * 1000, hev, &timer), NO_ERROR);
  for (int i = 0; i < 5; ++i) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_nsec += 1000000;
    if (now.tv_nsec >= 1000000000) {
      now.tv_nsec -= 1000000000;
      ++now.tv_sec;
    }
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(DosWaitEventSem(hev, 100), ERROR_TIMEOUT);
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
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

}  // namespace
