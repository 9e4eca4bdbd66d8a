// The whole of globe in one process, its console in memory: the main
// thread's image cycle, the panel thread, the timer thread and the posts
// between them (run under ThreadSanitizer in CI).
#include "globe/driver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/sem.h"
#include "globe/panel.h"
#include "globe/settings.h"
#include "globe/state.h"
#include "test_util.h"

namespace {

class DriverTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // A 4 x 2 three-plane map and settings with a 60-minute refresh.
    std::vector<uint8_t> map(128, 0);
    map[0] = 10;
    map[2] = 1;
    map[3] = 8;
    map[8] = 3;
    map[10] = 1;
    map[65] = 3;
    for (int i = 0; i < 24; ++i) map.push_back(static_cast<uint8_t>(40 + i));
    writeBytes("mundo.pcx", map);
    Settings s;
    s.modeFlags = idleMode;
    s.refreshMinutes = 60;
    s.startupDelay = 1;
    s.globeMargin = 4;
    s.lightIntensity = 99;
    uint8_t file[kSettingsFileSize];
    packSettings(s, file);
    writeBytes("GLOBE.CFG", std::vector<uint8_t>(file, file + sizeof file));
    setenv("HELIORAMA_DESKTOP", ("log:" + dir + "/desktop.log").c_str(), 1);
    setenv("HELIORAMA_SCREEN", "64x48", 1);
    unsetenv("GLOBETMP");
    settings = Settings();
    quitRequested = 0;
  }
  void TearDown() override {
    unsetenv("HELIORAMA_DESKTOP");
    unsetenv("HELIORAMA_SCREEN");
    semResetForTests();
    millisecondsPerMinute = 60000;
    InTempDir::TearDown();
  }

  size_t published() {
    std::vector<uint8_t> log = readBytes(dir + "/desktop.log");
    return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
  }

  bool waitPublished(size_t n) {
    for (int i = 0; i < 1000 && published() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return published() >= n;
  }
};

TEST_F(DriverTest, PostsKeysTimerAndQuit) {
  int status = -1;
  std::thread main([&] { status = globeMain(); });
  ASSERT_TRUE(waitPublished(1));

  // Posts while the panel holds the mutex (a prompt is open) wait for it.
  // The first wakes the driver, which resets the event; those after it,
  // however many, give a single further image. Whether the driver woke
  // between them is the scheduler's: two images or three in all.
  HEV event;
  ASSERT_EQ(DosOpenEventSem(kRefreshEventName, &event), NO_ERROR);
  DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);
  for (int i = 0; i < 5; ++i) {
    DosPostEventSem(event);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(published(), 1u);
  DosReleaseMutexSem(settingsMutex);
  ASSERT_TRUE(waitPublished(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const size_t afterPosts = published();
  EXPECT_LE(afterPosts, 3u);

  console.pushKey('r');
  ASSERT_TRUE(waitPublished(afterPosts + 1));

  // A one-"minute" refresh of 20 ms: the timer keeps the images coming.
  millisecondsPerMinute = 20;
  console.pushKey('6');
  console.pushLine("1");
  ASSERT_TRUE(waitPublished(afterPosts + 6));

  console.pushKey('Q');
  main.join();
  EXPECT_EQ(status, 0);
  std::vector<uint8_t> log = readBytes(dir + "/desktop.log");
  std::string text(log.begin(), log.end());
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "BACKGROUND=none\n");
  EXPECT_EQ(readBytes("GLOBE.CFG")[15], 1);  // the new refresh interval was saved
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the panel ends
  EXPECT_EQ(runCommand("ls *.BMP 2>/dev/null | wc -l"), "0\n");
}

}  // namespace
