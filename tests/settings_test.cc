/*
 * Checks the binary GLOBE.CFG, which is loaded into and saved from the shared settings, and the
 * text form of heliorama.conf. The SettingsTest cases run in a fresh temporary directory and
 * compare the fields or the bytes on disk after a load or save. A load can stop at a notice until
 * a key comes, so the key is queued before the call, or pushed while the load runs in a second
 * thread. The ConfFileTest cases hand strings straight to the parser and the line editor and need
 * no directory.
 */
#include "globe/conf_file.h"
#include "globe/settings.h"

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "globe/state.h"
#include "test_util.h"

namespace {

// Numbers are stored low byte first with no padding: 0x58 0x02 is 0x0258, or 600. Tests patch
// copies by offset (1 gmtOffset, 5 modeFlags, 36 lightIntensity, 38 backgroundRed, 40 homeCityX),
// so a field added in the middle shifts those indexes.
const std::vector<uint8_t> kDefaultsFile = {
    0xfa,                    // version mark
    0x00, 0x00, 0x00, 0x00,  // gmtOffset 0
    0x02,                    // modeFlags: idle mode
    0x00,                    // paintStars 0
    0x01, 0x00, 0x00, 0x00,  // cityDiameter 1
    0x00, 0x00, 0x00, 0x00,  // angleDegrees 0
    0x1e, 0x00, 0x00, 0x00,  // refreshMinutes 30
    0x1a, 0x00, 0x00, 0x00,  // ambientLight 26
    0x58, 0x02, 0x00, 0x00,  // starDensity 600
    0x19, 0x00, 0x00, 0x00,  // globeMargin 25
    0x05, 0x00, 0x00, 0x00,  // startupDelay 5
    0xff,                    // starIntensity 255
    0x63,                    // lightIntensity 99
    0x00, 0x00, 0x00,        // backgroundBlue, backgroundRed, backgroundGreen 0
    0x00, 0x00, 0x00, 0x00,  // homeCityX 0
    0x00, 0x00, 0x00, 0x00,  // homeCityY 0
};

class SettingsTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // settings outlives each test, so values left by an earlier one must go before the next load.
    settings = Settings();
    settings.cityDiameter = 1;  // the start value the driver sets
  }

  // Loads with a key ready for the notice screen; true if the notice took it.
  bool loadTakesNotice() {
    // The key has to be queued first, because the load runs on this thread and a notice would
    // otherwise wait forever. An unused key is taken back out, so that a later call in a loop
    // doesn't count it.
    console.pushKey('x');
    loadSettings();
    bool shown = console.pendingKeys() == 0;
    if (!shown) console.readKey();
    return shown;
  }
};

TEST_F(SettingsTest, MissingFileShowsNoticeWritesDefaultsBeforeTheKey) {
  // The load blocks on its notice, so it gets its own thread while this one looks at the screen
  // and the file.
  std::thread loader(loadSettings);
  ASSERT_TRUE(console.waitForText(8, 14, "GLOBE.CFG old, not found or incorrect. Creating one."));
  EXPECT_EQ(console.row(9).substr(27, 26), "Press any key to continue.");
  // Written while the notice still waits for its key.
  for (int i = 0; i < 500 && readBytes("GLOBE.CFG").size() < kSettingsFileSize; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop before this gives the loader up to 500 x 5 ms, or 2.5 seconds, to write the whole
  // file.
  EXPECT_EQ(readBytes("GLOBE.CFG"), kDefaultsFile);
  EXPECT_EQ(console.pendingKeys(), 0u);
  console.pushKey(' ');
  loader.join();
  EXPECT_EQ(console.screen(), std::string(25, '\n'));  // cleared after the key
  EXPECT_EQ(settings.refreshMinutes, 30);
}

// Writing the defaults leaves the background colours and the home city as they stand in settings,
// so 7 and 100 turn up at offsets 38 and 40.
TEST_F(SettingsTest, DefaultsKeepBackgroundAndHomeCity) {
  settings.backgroundRed = 7;
  settings.homeCityX = 100;
  console.pushKey('x');
  createDefaultSettings();
  std::vector<uint8_t> expected = kDefaultsFile;
  expected[38] = 7;
  expected[40] = 100;
  EXPECT_EQ(readBytes("GLOBE.CFG"), expected);
}

TEST_F(SettingsTest, ForeignOrEmptyFilesAreReplacedByDefaults) {
  // No bytes at all, a wrong mark, and a full 48 bytes with a wrong mark: the right length doesn't
  // make a file valid.
  for (const std::vector<uint8_t>& file : {std::vector<uint8_t>{}, std::vector<uint8_t>{0xf9},
                                           std::vector<uint8_t>(48, 0x00)}) {
    writeBytes("GLOBE.CFG", file);
    settings = Settings();
    EXPECT_TRUE(loadTakesNotice());
    EXPECT_EQ(readBytes("GLOBE.CFG"), kDefaultsFile);
  }
}

// One byte is enough to be accepted. Fields beyond the end keep their start values, such as
// cityDiameter 1 from SetUp, and the corrections still run, giving 10 and 20 as they do for a
// stored 0.
TEST_F(SettingsTest, VersionMarkAloneLoadsStartValuesAndCorrections) {
  writeBytes("GLOBE.CFG", {0xfa});
  EXPECT_FALSE(loadTakesNotice());
  EXPECT_EQ(settings.cityDiameter, 1);
  EXPECT_EQ(settings.refreshMinutes, 10);
  EXPECT_EQ(settings.startupDelay, 20);
  EXPECT_EQ(settings.gmtOffset, 0);
  EXPECT_EQ(settings.modeFlags, 0);
  EXPECT_EQ(settings.lightIntensity, 0);
}

TEST_F(SettingsTest, LoadTimeCorrections) {
  struct Case {
    // Of the refresh values here only 0 is changed, to 10; even -1 passes. A delay stays from 1 to
    // 240, and 241, 0 and -5 become 20.
    int32_t refreshStored, refreshLoaded, delayStored, delayLoaded;
  } cases[] = {
      {0, 10, 240, 240}, {61, 61, 241, 20}, {-1, -1, 0, 20}, {30, 30, -5, 20}, {1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Settings s;
    s.refreshMinutes = c.refreshStored;
    s.startupDelay = c.delayStored;
    uint8_t data[kSettingsFileSize];
    packSettings(s, data);
    writeBytes("GLOBE.CFG", std::vector<uint8_t>(data, data + sizeof data));
    // Cleared after packing, so the values checked below can only come from the file and its
    // corrections.
    settings = Settings();
    EXPECT_FALSE(loadTakesNotice());
    EXPECT_EQ(settings.refreshMinutes, c.refreshLoaded) << c.refreshStored;
    EXPECT_EQ(settings.startupDelay, c.delayLoaded) << c.delayStored;
  }
}

TEST_F(SettingsTest, UnknownModeBitsAndOutOfRangeValuesSurviveARoundTrip) {
  std::vector<uint8_t> file = kDefaultsFile;
  file[5] = 0x0b;   // staticSun, idleMode and an unused bit
  file[6] = 2;      // paintStars 2
  file[1] = 0xf0;   // gmtOffset -16 (0xfffffff0)
  file[2] = file[3] = file[4] = 0xff;
  file[36] = 200;   // lightIntensity beyond 99
  writeBytes("GLOBE.CFG", file);
  EXPECT_FALSE(loadTakesNotice());
  // Masks are needed because modeFlags also keeps the unused bit, so comparing the whole value
  // with one flag would fail.
  EXPECT_EQ(settings.modeFlags & staticSun, staticSun);
  EXPECT_EQ(settings.modeFlags & idleMode, idleMode);
  EXPECT_EQ(settings.modeFlags & saveOnExit, 0);
  EXPECT_EQ(settings.gmtOffset, -16);
  saveSettings();
  // Equality of the whole file shows that neither load nor save clamps lightIntensity 200 or drops
  // the unknown bit.
  EXPECT_EQ(readBytes("GLOBE.CFG"), file);
}

TEST_F(SettingsTest, ShortFileFillsOnlyTheBytesItHolds) {
  // Ends two bytes into cityDiameter: its low bytes come from the file.
  writeBytes("GLOBE.CFG", {0xfa, 1, 0, 0, 0, 0x04, 1, 0x05, 0x00});
  // Four different bytes show which ones the file replaced: 05 00 overwrites the low half, 0x0304,
  // and 0x0102 stays above it.
  settings.cityDiameter = 0x01020304;
  EXPECT_FALSE(loadTakesNotice());
  EXPECT_EQ(settings.gmtOffset, 1);
  EXPECT_EQ(settings.modeFlags, saveOnExit);
  EXPECT_EQ(settings.paintStars, 1);
  EXPECT_EQ(settings.cityDiameter, 0x01020005);
  EXPECT_EQ(settings.angleDegrees, 0);
}

TEST_F(SettingsTest, SaveReplacesAPlantedSymlinkInsteadOfFollowingIt) {
  writeBytes("victim", {1, 2, 3});
  ASSERT_EQ(symlink("victim", "GLOBE.CFG"), 0);
  settings.startupDelay = 5;
  saveSettings();
  EXPECT_EQ(readBytes("victim"), (std::vector<uint8_t>{1, 2, 3}));
  // Reading through a link still in place would give the 3 bytes of victim, so the full size shows
  // that the name now belongs to a new file.
  EXPECT_EQ(readBytes("GLOBE.CFG").size(), kSettingsFileSize);
}

TEST_F(SettingsTest, SaveWhileAReaderHoldsTheFileKeepsTheOldOne) {
  writeBytes("GLOBE.CFG", kDefaultsFile);
  {
    // The inner block sets how long the reader lives: the first save meets an open file and leaves
    // it alone, and the same save goes through once the reader is gone.
    SharedFile reader("GLOBE.CFG");
    ASSERT_TRUE(reader.isOpen());
    settings.gmtOffset = 5;
    saveSettings();
  }
  EXPECT_EQ(readBytes("GLOBE.CFG"), kDefaultsFile);
  saveSettings();
  EXPECT_EQ(readBytes("GLOBE.CFG")[1], 5);
}

// heliorama.conf: key = value lines, comments and blanks passed over; a
// bad line is named with its number and the rest still counts.
TEST(ConfFileTest, LinesAndProblems) {
  // A rejected value leaves 0 in force, and the whole value must be a number, so 5x fails. Bytes
  // outside printable ASCII are reported as \x codes, which keeps an escape sequence in a key from
  // reaching the terminal raw.
  const struct {
    const char* text;
    int refreshOnBattery;
    std::vector<std::string> problems;
  } cases[] = {
      {"", 0, {}},
      {"# power\n\n  refresh_on_battery = 90  \r\n", 90, {}},
      {"refresh_on_battery=0", 0, {}},
      {"refresh_on_battery = 1441\n", 0, {"heliorama.conf:1: refresh_on_battery must be minutes, 0 to 1440"}},
      {"refresh_on_battery = 5x\nrefresh_on_battery = -1\n", 0,
       {"heliorama.conf:1: refresh_on_battery must be minutes, 0 to 1440",
        "heliorama.conf:2: refresh_on_battery must be minutes, 0 to 1440"}},
      {"colour = red\nrefresh_on_battery = 45\njust words\n", 45,
       {"heliorama.conf:1: unknown setting colour", "heliorama.conf:3: not a \"key = value\" line"}},
      {"\x1b[2J\xc3\xa9t\xc3\xa9 = 1\n", 0, {"heliorama.conf:1: unknown setting \\x1b[2J\\xc3\\xa9t\\xc3\\xa9"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    EXPECT_EQ(parseConf(c.text, &problems).refreshOnBattery, c.refreshOnBattery) << c.text;
    EXPECT_EQ(problems, c.problems) << c.text;
  }
  // A file of bad lines: ten told, the rest counted, the good line taken.
  std::string many;
  for (int k = 0; k < 5000; ++k) many += "nonsense\n";
  std::vector<std::string> told;
  EXPECT_EQ(parseConf(many + "refresh_on_battery = 7\n", &told).refreshOnBattery, 7);
  ASSERT_EQ(told.size(), 11u);
  EXPECT_EQ(told[9], "heliorama.conf:10: not a \"key = value\" line");
  EXPECT_EQ(told[10], "heliorama.conf: 4990 more bad lines");
  std::vector<std::string> problems;
  EXPECT_TRUE(parseConf("true_sun = yes\n", &problems).looks.trueSun);
  EXPECT_FALSE(parseConf("true_sun = no\n", &problems).looks.trueSun);
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(parseConf("true_sun = maybe\n", &problems).looks.trueSun);
  EXPECT_EQ(problems, std::vector<std::string>{"heliorama.conf:1: true_sun must be yes or no"});
}

// A map path is kept as text, inner spaces included, and the named file need not exist.
TEST(ConfFileTest, Looks) {
  std::vector<std::string> problems;
  const Looks all = parseConf(
                        "city_lights = yes\nnight_map = /maps/night lights.jpg\nday_map = blue.png\n"
                        "twilight = 18\nsmooth = yes\ntrue_sun = yes\n",
                        &problems)
                        .looks;
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(all.cityLights && all.smooth && all.trueSun);
  EXPECT_EQ(all.nightMap, "/maps/night lights.jpg");
  EXPECT_EQ(all.dayMap, "blue.png");
  EXPECT_EQ(all.twilight, 18);
  // A bad value leaves its look off and the others in force.
  const Looks some = parseConf("twilight = 19\nsmooth = on\ncity_lights = yes\nday_map =\n", &problems).looks;
  // An empty day_map is accepted as no path, so only the first two lines are reported.
  EXPECT_EQ(problems, (std::vector<std::string>{"heliorama.conf:1: twilight must be degrees, 0 (off) to 18",
                                                "heliorama.conf:2: smooth must be yes or no"}));
  EXPECT_EQ(some.twilight, 0);
  EXPECT_FALSE(some.smooth);
  EXPECT_TRUE(some.cityLights);
  EXPECT_EQ(some.dayMap, "");
}

TEST(ConfFileTest, OneValueChangedInPlace) {
  // With several matching lines the last one is changed, and a commented line is no match. A
  // missing key is appended, after a line end is added if the text lacks one, so that it doesn't
  // run on from "twilight = 6".
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "smooth = yes\n"},
      {"# my looks\nsmooth = no\ntwilight = 6\n", "# my looks\nsmooth = yes\ntwilight = 6\n"},
      {"  smooth=no  \n# smooth = no\nsmooth = no", "  smooth=no  \n# smooth = no\nsmooth = yes\n"},
      {"twilight = 6", "twilight = 6\nsmooth = yes\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(withConfValue(c.text, "smooth", "yes"), c.expected) << c.text;
}

}  // namespace
