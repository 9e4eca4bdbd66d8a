/*
 * Drives the control panel through a scripted console: typed lines and keys are queued first, a
 * command runs, and then the screen, beeps, settings and files are checked. Most tests call
 * drawMainScreen, readNumber or handleKey on the test's own thread. The last two start
 * controlPanelThread and talk to it through the console, the refresh event and the settings mutex.
 * All of them share the program's globals, so SetUp resets settings and flags, and TearDown ends a
 * running panel thread before it resets the semaphores.
 */
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/sem.h"
#include "globe/numentry.h"
#include "globe/panel.h"
#include "globe/settings.h"
#include "globe/state.h"
#include "picture/looks.h"
#include "test_util.h"

namespace {

class PanelTest : public InTempDir {
 protected:
  // The base class comes first so that files written by a test land in its temporary directory.
  // The height of 600 matters to the expected screens: the default diameter of 550 is 600 less a
  // margin of 25 on both sides.
  void SetUp() override {
    InTempDir::SetUp();
    ASSERT_EQ(DosCreateEventSem(kRefreshEventName, &refreshEvent, 0, false), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(kSettingsMutexName, &settingsMutex, 0, false), NO_ERROR);
    settings = Settings();
    console.pushKey('x');
    createDefaultSettings();  // the defaults, as after a first start
    screenHeight = 600;
    quitRequested = 0;
    creatingImage = 0;
  }
  // A test that failed early, or one that does not press Q itself, leaves the thread running. It
  // must be joined before the semaphores it uses are reset, and a std::thread destroyed while
  // still joinable would terminate the whole test program.
  void TearDown() override {
    if (panel.joinable()) {
      console.pushKey('q');
      panel.join();
    }
    semResetForTests();
    // The thread tests shorten the minute to 50 ms; this global would otherwise stay short for the
    // tests that follow.
    millisecondsPerMinute = 60000;
    InTempDir::TearDown();
  }

  // Runs one key's command with typed lines ready.
  void key(uint8_t k, const std::vector<std::string>& lines = {}, int keysAfter = 0) {
    // handleKey runs on this same thread, so nothing could be typed once it has begun: all its
    // input has to be waiting. keysAfter supplies one key for each "Press any key to continue"
    // that a rejected value brings up.
    for (const std::string& l : lines) console.pushLine(l);
    for (int i = 0; i < keysAfter; ++i) console.pushKey(' ');
    handleKey(k, refreshEvent);
  }

  // Polls with a zero timeout and then resets the event, so each call answers only for posts made
  // since the one before.
  bool posted() {
    bool p = DosWaitEventSem(refreshEvent, 0) == NO_ERROR;
    DosResetEventSem(refreshEvent, nullptr);
    return p;
  }

  std::thread panel;
};

// Rows are indexed from 0, and tests replace single rows by index: 3 to 6 hold values, 11 the
// status, 13 the first menu line. A change of layout here must be followed there.
const char* const kDefaultScreen[25] = {
    "                                   Heliorama",
    "                                  Version 1.2",
    "",
    "    GMT: 0                Earth angle: 0                 Cities diameter: 1",
    "    Globe diameter: 550   Startup delay: 5        Refresh every: 30 minutes",
    "    Static sun: no        Paint stars: no                 Ambient light: 26",
    "    Idle mode: yes        Stars density: 600    Exit mode: clear background",
    "    Light intensity: 99   Stars intensity: 255",
    "",
    "",
    "",
    "                                Status: sleeping",
    "",
    "  1: Change solar GMT                   2: Change earth angle",
    "  3: Change sun-following mode          4: Change cities diameter",
    "  5: Put/quit stars                     6: Change refresh interval",
    "  7: Change startup delay               8: Change globe diameter",
    "  9: Change ambient light               0: Change Idle mode",
    "  S: Change stars density               F: Change exit mode",
    "  C: Change stars intensity             L: Change light intensity",
    "  B: Change background color            I: Change city coordinates",
    "  V: Change looks",
    "  R: Refresh background                 Q: Quit Heliorama",
    "",
    "                    The Earth, lit by the Sun, on your desktop",
};

std::string joined(const char* const rows[25]) {
  std::string s;
  for (int r = 0; r < 25; ++r) s += std::string(rows[r]) + "\n";
  return s;
}

// After the defaults, this draws the screen again with values that change a label or need padding,
// and compares all 25 rows, so a change that spills into a neighbouring row shows up.
TEST_F(PanelTest, MainScreenInBothSunModesAndNarrowValues) {
  drawMainScreen();
  EXPECT_EQ(console.screen(), joined(kDefaultScreen));
  EXPECT_FALSE(console.cursorVisible());
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 26);

  // The assignment replaces the whole set of flags, so idleMode goes off too and row 6 must say
  // no.
  settings.modeFlags = staticSun | saveOnExit;
  settings.refreshMinutes = 5;
  settings.ambientLight = 7;
  // A value of 2 must show as yes, just as 1 would.
  settings.paintStars = 2;
  settings.angleDegrees = 90;
  creatingImage = 1;
  drawMainScreen();
  const char* changed[25];
  for (int r = 0; r < 25; ++r) changed[r] = kDefaultScreen[r];
  changed[3] = "    GMT: 0                Sun angle: 90                  Cities diameter: 1";
  changed[4] = "    Globe diameter: 550   Startup delay: 5        Refresh every:  5 minutes";
  changed[5] = "    Static sun: yes       Paint stars: yes                Ambient light:  7";
  changed[6] = "    Idle mode: no         Stars density: 600    Exit mode:  save background";
  changed[11] = "                      Status: creating image. Please wait.";
  changed[13] = "  1: Change solar GMT                   2: Change sun angle";
  EXPECT_EQ(console.screen(), joined(changed));
}

// The length is judged before the characters: five are accepted, sign included, so -9999 passes
// and -12345 does not, and 12a4567 is out of range rather than not a number. An empty line or a
// lone minus counts as 0.
TEST_F(PanelTest, ReadNumberTable) {
  struct Case {
    std::string line;
    int32_t value;           // when accepted
    const char* message;     // when rejected (then 42 follows)
  } cases[] = {
      {"12345", 12345, nullptr}, {"99999", 99999, nullptr}, {"-1234", -1234, nullptr},
      {"-9999", -9999, nullptr}, {"", 0, nullptr},          {"-", 0, nullptr},
      {"-0", 0, nullptr},        {"007", 7, nullptr},
      {"123456", 42, "Number out of range"}, {"-12345", 42, "Number out of range"},
      {"+5", 42, "It is not a number "},     {" 5", 42, "It is not a number "},
      {"5 ", 42, "It is not a number "},     {"1.5", 42, "It is not a number "},
      {"--5", 42, "It is not a number "},    {"5-", 42, "It is not a number "},
      {"12a4567", 42, "Number out of range"}, {std::string(300, '7'), 42, "Number out of range"},
  };
  for (const Case& c : cases) {
    // Without this, a message left by the previous case could satisfy the check on row 3.
    console.clearRect(0, 0, 24, 79);
    size_t beepsBefore = console.beeps().size();
    console.pushLine(c.line);
    // readNumber returns only with an accepted number, so a rejected line needs a second one to
    // end the call.
    if (c.message) console.pushLine("42");
    EXPECT_EQ(readNumber(1, 21), c.value) << c.line;
    EXPECT_EQ(console.cursorRow(), 1);
    if (c.message) {
      EXPECT_EQ(console.row(3).substr(0, 19), c.message) << c.line;
      EXPECT_EQ(console.beeps().size(), beepsBefore + 1);
      EXPECT_EQ(console.beeps().back(), (std::pair<int, int>{2000, 100}));
      // The 28 spaces show that the rejected text was wiped before the second number was typed;
      // otherwise the tail of the 300 sevens would remain.
      EXPECT_EQ(console.row(1).substr(21, 30), "42" + std::string(28, ' ')) << c.line;
    } else {
      EXPECT_EQ(console.beeps().size(), beepsBefore);
    }
  }
}

// Pairs values at a limit with values just past it. An empty line reads as 0, so key 1 takes it,
// while L refuses it because its range starts above 0. Letters work in both cases.
TEST_F(PanelTest, PromptKeysBoundsAndRejections) {
  struct Case {
    uint8_t key;
    std::string line;
    bool accepted;
    const char* rejection;
    // Lambdas without captures convert to this pointer only if they return exactly int32_t, which
    // is why some entries convert their field explicitly.
    int32_t (*read)();
  } cases[] = {
      {'1', "-12", true, nullptr, [] { return settings.gmtOffset; }},
      {'1', "13", false, "Value out of range", nullptr},
      {'1', "", true, nullptr, [] { return settings.gmtOffset; }},
      {'2', "359", true, nullptr, [] { return settings.angleDegrees; }},
      {'2', "360", false, "Angle out of range", nullptr},
      {'2', "-1", false, "Angle out of range", nullptr},
      {'4', "9", true, nullptr, [] { return settings.cityDiameter; }},
      {'4', "10", false, "Value out of range", nullptr},
      {'7', "239", true, nullptr, [] { return settings.startupDelay; }},
      {'7', "240", false, "Value out of range", nullptr},
      {'9', "0", true, nullptr, [] { return settings.ambientLight; }},
      {'9', "100", false, "Value out of range", nullptr},
      {'s', "10000", true, nullptr, [] { return settings.starDensity; }},
      {'S', "0", false, "Value out of range", nullptr},
      {'c', "255", true, nullptr, [] { return int32_t{settings.starIntensity}; }},
      {'C', "256", false, "Value out of range", nullptr},
      {'l', "1", true, nullptr, [] { return int32_t{settings.lightIntensity}; }},
      {'L', "", false, "Value out of range", nullptr},
  };
  for (const Case& c : cases) {
    Settings before = settings;
    size_t beeps = console.beeps().size();
    key(c.key, {c.line}, c.accepted ? 0 : 1);
    if (c.accepted) {
      // std::stoi throws on an empty string, so that case is mapped to 0 before it is called.
      EXPECT_EQ(c.read(), c.line.empty() ? 0 : std::stoi(c.line)) << c.key << " " << c.line;
      EXPECT_EQ(console.beeps().size(), beeps);
    } else {
      uint8_t a[kSettingsFileSize], b[kSettingsFileSize];
      // Comparing the packed bytes covers everything that would be saved, and is not disturbed by
      // padding inside the struct.
      packSettings(before, a);
      packSettings(settings, b);
      EXPECT_EQ(memcmp(a, b, sizeof a), 0) << c.key << " changed a setting";
      // A well-formed number outside a setting's range beeps with 1000, unlike the 2000 readNumber
      // uses for text it cannot accept.
      EXPECT_EQ(console.beeps().back(), (std::pair<int, int>{1000, 100}));
      std::string screen = console.screen();
      EXPECT_NE(screen.find(c.rejection), std::string::npos) << c.key << " " << c.line;
      EXPECT_NE(screen.find("Press any key to continue"), std::string::npos);
    }
  }
  // Startup delay's message starts on a new line.
  key('7', {"0"}, 1);
  EXPECT_EQ(console.row(2).substr(0, 18), "Value out of range");
}

// The setting stored is the margin, (600 - diameter) / 2 rounded down: 25 gives 287 and 598 gives
// 1. An odd diameter therefore comes back one larger: 301 gives margin 149, shown as 600 - 298 =
// 302.
TEST_F(PanelTest, GlobeDiameterOnA600PixelScreen) {
  key('8', {"25"});
  EXPECT_EQ(settings.globeMargin, 287);
  key('8', {"598"});
  EXPECT_EQ(settings.globeMargin, 1);
  EXPECT_EQ(console.row(1).substr(0, 20), "New value? (25,598):");
  key('8', {"24"}, 1);
  key('8', {"599"}, 1);
  // Still the margin from 598: neither 24 nor 599 was stored.
  EXPECT_EQ(settings.globeMargin, 1);
  key('8', {"301"});
  EXPECT_EQ(settings.globeMargin, 149);
  drawMainScreen();
  EXPECT_EQ(console.row(4).substr(4, 19), "Globe diameter: 302");
}

TEST_F(PanelTest, MultiValueScreensFieldsFollowTheirPrompts) {
  key('B', {"10", "20", "30"});
  EXPECT_EQ(settings.backgroundRed, 10);
  EXPECT_EQ(settings.backgroundGreen, 20);
  EXPECT_EQ(settings.backgroundBlue, 30);
  EXPECT_EQ(console.row(3).substr(0, 22), "New value? (0,255): 20");
  EXPECT_EQ(console.row(5).substr(0, 22), "New value? (0,255): 30");

  // A rejected x does not cancel the command: the single extra key dismisses the message, and 512
  // is still read and stored as y.
  key('I', {"3000", "512"}, 1);  // x rejected: the y prompt moves down
  EXPECT_EQ(settings.homeCityX, 0);
  EXPECT_EQ(settings.homeCityY, 512);
  EXPECT_EQ(console.row(0).substr(0, 42), "Use coordinates 0,0 to disable this option");
  EXPECT_EQ(console.row(2).substr(0, 43), "New value? (0,2047): 3000Value out of range");
  EXPECT_EQ(console.row(5).substr(0, 25), "Press any key to continue");
  EXPECT_EQ(console.row(7).substr(0, 24), "New value? (0,1023): 512");
}

TEST_F(PanelTest, FlipsRefreshAndQuit) {
  key('3');
  key('F');
  key('5');
  EXPECT_EQ(settings.modeFlags, idleMode | staticSun | saveOnExit);
  EXPECT_EQ(settings.paintStars, 1);
  key('3');
  key('f');
  key('5');
  EXPECT_EQ(settings.modeFlags, idleMode);
  EXPECT_EQ(settings.paintStars, 0);
  // None of the flips asks for a refresh by itself. The check also leaves the event reset, so the
  // next post can only come from R.
  EXPECT_FALSE(posted());
  key('r');
  EXPECT_TRUE(posted());
  EXPECT_EQ(quitRequested, 0);
  key('Q');
  EXPECT_EQ(quitRequested, 1);
  // Q must post as well as set the flag, so that a wait on the event ends and the flag can be
  // noticed.
  EXPECT_TRUE(posted());
}

// The looks page changes heliorama.conf's lines, keeps the rest of it, and
// asks for a picture with the new look.
TEST_F(PanelTest, LooksPageChangesTheConfFile) {
  // The page keeps reading until x, so the whole dialogue is queued beforehand. The existing
  // smooth line is rewritten in place, the two settings the file lacks are added at its end, and
  // the comment and refresh_on_battery stay untouched.
  writeText("heliorama.conf", "# mine\nrefresh_on_battery = 20\nsmooth = no\n");
  for (uint8_t k : {'1', '4', '2'}) console.pushKey(k);
  console.pushLine("12");
  console.pushKey('2');  // 99 degrees is refused; nothing changes
  console.pushLine("99");
  console.pushKey(' ');  // after the rejection
  console.pushKey('x');  // back
  handleKey('v', refreshEvent);
  EXPECT_EQ(readText("heliorama.conf"),
            "# mine\nrefresh_on_battery = 20\nsmooth = yes\ncity_lights = yes\ntwilight = 12\n");
  EXPECT_TRUE(posted());
  for (const char* shown : {"City lights: yes", "Twilight band: 12 degrees", "Smooth maps: yes",
                            "Night light: 10 percent", "Night map: night.jpg", "Day map: mundo.pcx"})
    EXPECT_NE(console.screen().find(shown), std::string::npos) << shown;

  // A night map the last picture could not read is named on the page.
  Looks lights;
  // maps remembers the problems of the last looks it followed, and the page reads them from there,
  // so no picture has to be made.
  lights.cityLights = true;
  lights.nightMap = "gone.jpg";
  std::vector<std::string> problems;
  maps.follow(lights, &problems);
  console.pushKey('x');
  handleKey('V', refreshEvent);
  EXPECT_NE(console.screen().find("City lights: gone.jpg: No such file or directory; drawn without them"),
            std::string::npos);
  // maps outlives this test, so its problem is cleared by following looks that need no missing
  // file.
  maps.follow(Looks(), &problems);
  EXPECT_TRUE(maps.problems().empty());
}

// In a child process: a raised nice value cannot be lowered again, and the
// tests that follow must not run at nice 19.
TEST_F(PanelTest, IdleKeyAppliesThePriorityRuleAtOnce) {
  // Failed expectations in the child would not reach the parent, so both checks are folded into
  // its exit code. The second press shows that idle scheduling can be entered again even though
  // the nice value stays raised.
  EXPECT_EXIT(
      {
        key('0');  // idle mode off: regular class, nice 19
        bool regular = (settings.modeFlags & idleMode) == 0 && sched_getscheduler(0) == SCHED_OTHER &&
                       getpriority(PRIO_PROCESS, 0) == 19;
        key('0');
        std::_Exit(regular && sched_getscheduler(0) == SCHED_IDLE ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The thread: every key rewrites GLOBE.CFG, a key waits for the image being
// made, key 6 restarts the timer, Q ends the thread.
TEST_F(PanelTest, PanelThreadProtocol) {
  millisecondsPerMinute = 50;  // refresh 30 -> 1.5 s
  // With the file gone, its return proves that the thread wrote it.
  unlink("GLOBE.CFG");
  panel = std::thread(controlPanelThread);
  ASSERT_TRUE(console.waitForText(0, 35, "Heliorama"));
  console.pushKey(0);  // a special key: redraw and rewrite only
  // This only says the key was taken, not that its work is done, hence the polling for up to a
  // second (200 times 5 ms).
  console.waitInputTaken();
  for (int i = 0; i < 200 && access("GLOBE.CFG", F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(access("GLOBE.CFG", F_OK), 0);

  DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);  // an image is being made
  console.pushKey('5');
  console.waitInputTaken();
  // Gives a thread that ignored the mutex time to change the setting and fail the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(settings.paintStars, 0);
  DosReleaseMutexSem(settingsMutex);
  // Byte 6 holds paintStars. The file is written some time after the mutex is released, so it is
  // polled too.
  for (int i = 0; i < 200 && readBytes("GLOBE.CFG")[6] != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(readBytes("GLOBE.CFG")[6], 1);

  DosResetEventSem(refreshEvent, nullptr);
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 300), ERROR_TIMEOUT);  // 1.5 s period: nothing yet
  console.pushKey('6');
  console.pushLine("1");  // 50 ms now
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 1000), NO_ERROR);
  DosResetEventSem(refreshEvent, nullptr);
  // A second post shows that the new timer repeats and was not a single shot.
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 1000), NO_ERROR);  // and again

  console.pushKey('q');
  // Joining first ensures that the last write of GLOBE.CFG is finished before it is read.
  panel.join();
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(readBytes("GLOBE.CFG")[15], 1);  // refreshMinutes written
}

// heliorama.conf's refresh_on_battery: the timer follows the power source
// at each refresh (here, each call), and the panel's interval comes back
// on mains.
TEST_F(PanelTest, IntervalFollowsThePowerSource) {
  millisecondsPerMinute = 50;  // refresh 30 -> 1.5 s; on battery 1 -> 50 ms
  const std::string power = dir + "/power";
  ASSERT_EQ(system(("mkdir -p " + power + "/AC " + power + "/BAT0").c_str()), 0);
  writeBytes(power + "/AC/type", {'M', 'a', 'i', 'n', 's', '\n'});
  writeBytes(power + "/BAT0/type", {'B', 'a', 't', 't', 'e', 'r', 'y', '\n'});
  // Sets up the supply files first, then applies them under the mutex, since the panel thread is
  // running alongside. The final reset drops any post from the previous timer, so the waits below
  // measure only the new interval.
  const auto supply = [&](bool mains) {
    writeBytes(power + "/AC/online", {static_cast<uint8_t>(mains ? '1' : '0'), '\n'});
    const std::string status = mains ? "Charging\n" : "Discharging\n";
    writeBytes(power + "/BAT0/status", std::vector<uint8_t>(status.begin(), status.end()));
    DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);
    followPowerSource(1);
    DosReleaseMutexSem(settingsMutex);
    DosResetEventSem(refreshEvent, nullptr);
  };
  // Set before the thread starts, because changing the environment while another thread reads it
  // is a race.
  setenv("HELIORAMA_POWER_SUPPLY_DIR", power.c_str(), 1);
  panel = std::thread(controlPanelThread);
  ASSERT_TRUE(console.waitForText(0, 35, "Heliorama"));
  supply(true);
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 300), ERROR_TIMEOUT);  // 1.5 s on mains
  supply(false);
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 1000), NO_ERROR);  // 50 ms on battery
  supply(true);
  EXPECT_EQ(DosWaitEventSem(refreshEvent, 300), ERROR_TIMEOUT);
  unsetenv("HELIORAMA_POWER_SUPPLY_DIR");
}

}  // namespace
