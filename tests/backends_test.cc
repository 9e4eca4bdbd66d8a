// Each desktop's wallpaper rules, against an in-process fake of its tools:
// the user's wallpaper recorded before globe's first picture and nothing
// shown when it cannot be read; given back only where globe's picture
// still shows; a crashed run's record kept; a failing tool reported.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

#include "desktop/backend.h"
#include "desktop/record.h"
#include "platform/files.h"
#include "platform/system.h"
#include "test_util.h"

namespace {

using Store = std::map<std::string, std::string>;

// A desktop's settings as its tools keep them, and what its screen shows.
struct FakeDesktop {
  Store settings;
  Store screen;                // sway only: output -> its bg arguments
  std::string fail;            // a call beginning so fails
  std::vector<std::string> calls;
  std::string file;            // PCManFM: where the settings are kept

  // PCManFM keeps its settings in a file: written as the program does.
  void save() const {
    if (file.empty()) return;
    std::string text = "[Desktop]\n";
    for (const auto& [key, value] : settings) text += key + "=" + value + "\n";
    writeBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  }

  ToolRun operator()(const Command& c, bool, int) {
    std::string line;
    for (const std::string& word : c) line += (line.empty() ? "" : " ") + word;
    calls.push_back(line);
    ToolRun r;
    r.started = r.finished = true;
    if (!fail.empty() && line.compare(0, fail.size(), fail) == 0) {
      r.status = 1;
      r.errorOutput = "refused\n";
      return r;
    }
    if (c[0] == "gsettings" && c[1] == "get") r.output = settings[c[3]] + "\n";
    else if (c[0] == "gsettings" && c[1] == "set") settings[c[3]] = c[4];
    else if (c[0] == "xfconf-query" && c[3] == "-l")
      for (const auto& [property, value] : settings) r.output += property + "  " + value + "\n";
    else if (c[0] == "xfconf-query" && c[3] == "-p") settings[c[4]] = c[9];
    else if (c[0] == "swaymsg" && c[1] == "-t") r.output = "{\"config\": \"" + settings["config"] + "\"}";
    else if (c[0] == "swaymsg") sway(line.substr(8));
    else if (c[0] == "pcmanfm-qt" || c[0] == "pcmanfm") pcmanfm(c);
    else r.status = 127;
    return r;
  }

  // --set-wallpaper=FILE --wallpaper-mode=MODE, into the profile's file.
  void pcmanfm(const Command& c) {
    const bool qt = c[0] == "pcmanfm-qt";
    for (const std::string& a : c) {
      if (a.compare(0, 16, "--set-wallpaper=") == 0) settings[qt ? "Wallpaper" : "wallpaper"] = a.substr(16);
      if (a.compare(0, 17, "--wallpaper-mode=") == 0) settings[qt ? "WallpaperMode" : "wallpaper_mode"] = a.substr(17);
    }
    save();
  }

  // "output NAME bg ARGS[, output ...]": "*" stands for every output.
  void sway(const std::string& commands) {
    std::stringstream in(commands);
    for (std::string command; std::getline(in, command, ',');) {
      std::stringstream words(command);
      std::string output, name, bg;
      words >> output >> name >> bg;
      std::string arguments;
      std::getline(words, arguments);
      if (name == "*") screen.clear();
      screen[name] = arguments.substr(1);
    }
  }
};

// What each desktop shows, as the test reads it from the fake.
Store shown(const std::string& desktop, FakeDesktop& fake) {
  if (desktop == "sway") return fake.screen;
  if (desktop != "xfce") return fake.settings;
  Store out;
  for (const auto& [key, value] : fake.settings)
    if (key.find("/last-image") != std::string::npos || key.find("/image-style") != std::string::npos)
      out[key] = value;
  return out;
}

struct Case {
  const char* desktop;
  Store users;         // the user's wallpaper, as the desktop keeps it
  const char* file;    // PCManFM: its settings file under XDG_CONFIG_HOME (else null)
  Store usersScreen;   // sway: what shows of it
  const char* showSet;  // the call that shows a picture
  std::function<void(FakeDesktop&)> userPicks;  // the user puts a wallpaper of their own (null: cannot be told)
};

const Case kCases[] = {
    {"gnome",
     {{"picture-uri", "'file:///home/u/a.png'"}, {"picture-uri-dark", "'file:///home/u/b.png'"}, {"picture-options", "'zoom'"}},
     nullptr,
     {},
     "gsettings set",
     [](FakeDesktop& f) { f.settings["picture-uri-dark"] = "'file:///home/u/new.png'"; }},
    {"cinnamon",
     {{"picture-uri", "'file:///home/u/a.png'"}, {"picture-options", "'zoom'"}},
     nullptr,
     {},
     "gsettings set",
     [](FakeDesktop& f) { f.settings["picture-uri"] = "'file:///home/u/new.png'"; }},
    {"mate",
     {{"picture-filename", "'/home/u/a.png'"}, {"picture-options", "'stretched'"}},
     nullptr,
     {},
     "gsettings set",
     [](FakeDesktop& f) { f.settings["picture-filename"] = "'/home/u/new.png'"; }},
    {"lxqt",
     {{"Wallpaper", "/home/u/a.png"}, {"WallpaperMode", "zoom"}},
     "pcmanfm-qt/lxqt/settings.conf",
     {},
     "pcmanfm-qt --profile=lxqt --set-wallpaper",
     [](FakeDesktop& f) {
       f.settings["Wallpaper"] = "/home/u/new.png";
       f.save();
     }},
    {"lxde",
     {{"wallpaper", "/home/u/a.png"}, {"wallpaper_mode", "crop"}},
     "pcmanfm/LXDE/desktop-items-0.conf",
     {},
     "pcmanfm --profile=LXDE --set-wallpaper",
     [](FakeDesktop& f) {
       f.settings["wallpaper"] = "/home/u/new.png";
       f.save();
     }},
    {"xfce",
     {{"/backdrop/screen0/monitorA/workspace0/last-image", "/home/u/a.png"},
      {"/backdrop/screen0/monitorA/workspace0/image-style", "5"},
      {"/backdrop/screen0/monitorB/workspace0/last-image", "/home/u/b.png"},
      {"/backdrop/screen0/monitorB/workspace0/image-style", "3"},
      {"/backdrop/single-workspace-mode", "true"}},
     nullptr,
     {},
     "xfconf-query -c xfce4-desktop -p",
     [](FakeDesktop& f) { f.settings["/backdrop/screen0/monitorB/workspace0/last-image"] = "/home/u/new.png"; }},
    {"sway",
     {{"config", "output * bg /home/u/a.png fill\\noutput HDMI-A-1 bg /home/u/b.png fit\\n"}},
     nullptr,
     {{"*", "/home/u/a.png fill"}, {"HDMI-A-1", "/home/u/b.png fit"}},
     "swaymsg output",
     nullptr},
};

class BackendTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DISPLAY");  // no X display: no output names from it either
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
  void TearDown() override {
    setToolRunner(nullptr);
    unsetenv("HELIORAMA_DESKTOP");
    InTempDir::TearDown();
  }

  // A fresh globe run on this desktop.
  HOBJECT start(const Case& c, FakeDesktop* fake) {
    setenv("HELIORAMA_DESKTOP", c.desktop, 1);
    setToolRunner(std::ref(*fake));
    return WinQueryObject("<WP_DESKTOP>");
  }

  void begin(const Case& c, FakeDesktop* fake) {
    fake->settings = c.users;
    fake->screen = c.usersScreen;
    fake->file.clear();
    if (c.file) {
      fake->file = dir + "/config/" + c.file;
      ASSERT_EQ(system(("mkdir -p $(dirname '" + fake->file + "')").c_str()), 0);
      fake->save();
    }
  }
};

TEST_F(BackendTest, UsersWallpaperComesBackWhereOursShows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desktop);
    FakeDesktop fake;
    begin(c, &fake);
    const Store before = shown(c.desktop, fake);
    HOBJECT object = start(c, &fake);
    ASSERT_EQ(object, 1u);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB001.BMP")) << desktopError();
    // Each setting that named the user's picture names globe's.
    const Store users = c.desktop == std::string("sway") ? c.usersScreen : c.users;
    for (const auto& [key, value] : shown(c.desktop, fake))
      if (users.count(key) && users.at(key).find("/home/u/") != std::string::npos) {
        EXPECT_NE(value.find("/p/ZGLOB001.BMP"), std::string::npos) << key << " " << value;
      }

    // A later run (after a crash, say) keeps the record of the first.
    object = start(c, &fake);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
    EXPECT_EQ(shown(c.desktop, fake), before);
    Wallpaper record;
    std::string why;
    ASSERT_TRUE(loadWallpaperRecord(c.desktop, &record, &why)) << why;
    EXPECT_TRUE(record.empty());  // given back: the record goes
  }
}

TEST_F(BackendTest, UsersNewPickIsKept) {
  for (const Case& c : kCases) {
    if (!c.userPicks) continue;
    SCOPED_TRACE(c.desktop);
    FakeDesktop fake;
    begin(c, &fake);
    const HOBJECT object = start(c, &fake);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    c.userPicks(fake);
    const Store picked = fake.settings;
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
    // The new pick stays; what still showed globe's picture gets the user's.
    for (const auto& [key, value] : fake.settings) {
      EXPECT_EQ(value.find("ZGLOB"), std::string::npos) << key;
      if (picked.at(key).find("new.png") != std::string::npos) {
        EXPECT_EQ(value, picked.at(key)) << key;
      } else if (picked.at(key).find("ZGLOB") != std::string::npos) {
        EXPECT_EQ(value, c.users.at(key)) << key;
      }
    }
  }
}

// Each back-end's whole command lines that show a picture: any change to
// them (a mode, an option, a key) is seen here.
TEST_F(BackendTest, ShowCommandsWhole) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"gnome",
       {"gsettings set org.gnome.desktop.background picture-uri 'file:///p/ZGLOB000.BMP'",
        "gsettings set org.gnome.desktop.background picture-uri-dark 'file:///p/ZGLOB000.BMP'",
        "gsettings set org.gnome.desktop.background picture-options spanned"}},
      {"cinnamon",
       {"gsettings set org.cinnamon.desktop.background picture-uri 'file:///p/ZGLOB000.BMP'",
        "gsettings set org.cinnamon.desktop.background picture-options spanned"}},
      {"mate",
       {"gsettings set org.mate.background picture-filename '/p/ZGLOB000.BMP'",
        "gsettings set org.mate.background picture-options spanned"}},
      {"lxqt", {"pcmanfm-qt --profile=lxqt --set-wallpaper=/p/ZGLOB000.BMP --wallpaper-mode=zoom"}},
      {"lxde", {"pcmanfm --profile=LXDE --set-wallpaper=/p/ZGLOB000.BMP --wallpaper-mode=screen"}},
      {"xfce",
       {"xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorA/workspace0/last-image -n -t string -s "
        "/p/ZGLOB000.BMP",
        "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorA/workspace0/image-style -n -t int -s 6",
        "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorB/workspace0/last-image -n -t string -s "
        "/p/ZGLOB000.BMP",
        "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorB/workspace0/image-style -n -t int -s 6"}},
      {"sway", {"swaymsg output * bg \"/p/ZGLOB000.BMP\" fill"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desktop);
    FakeDesktop fake;
    begin(c, &fake);
    const HOBJECT object = start(c, &fake);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    std::vector<std::string> sets;
    for (const std::string& call : fake.calls)
      if (call.rfind(c.showSet, 0) == 0) sets.push_back(call);
    EXPECT_EQ(sets, expected.at(c.desktop));
  }
}

// pcmanfm-qt applies a mode only when its settings name another, so globe
// shows its picture (the screen's size) in the mode in effect and gives
// the user's back in it; a mode it does not take ("none", which it may
// write itself) was its default, stretch.
TEST_F(BackendTest, LxqtNeverChangesTheModeInEffect) {
  const Case& lxqt = kCases[3];
  const struct {
    const char* users;
    const char* shown;
    const char* givenBack;
  } modes[] = {{"zoom", "zoom", "zoom"}, {"tile", "tile", "tile"}, {"none", "stretch", "stretch"},
               {"color", "stretch", "color"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.users);
    FakeDesktop fake;
    begin(lxqt, &fake);
    fake.settings["WallpaperMode"] = m.users;
    fake.save();
    const HOBJECT object = start(lxqt, &fake);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    EXPECT_EQ(fake.settings["WallpaperMode"], m.shown);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
    EXPECT_EQ(fake.settings["Wallpaper"], "/home/u/a.png");
    EXPECT_EQ(fake.settings["WallpaperMode"], m.givenBack);
  }
}

TEST_F(BackendTest, UnreadableWallpaperIsNeverReplaced) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desktop);
    FakeDesktop fake;
    begin(c, &fake);
    const Store before = shown(c.desktop, fake);
    const std::string tool = std::string(c.showSet).substr(0, std::string(c.showSet).find(' '));
    std::string said = tool + ": refused";
    if (c.file) {  // read from its settings file: something else stands there
      ASSERT_EQ(unlink(fake.file.c_str()), 0);
      ASSERT_EQ(mkdir(fake.file.c_str(), 0700), 0);
      said = fake.file + " is not a regular file";
    } else {
      fake.fail = tool;
    }
    const HOBJECT object = start(c, &fake);
    EXPECT_FALSE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP"));
    EXPECT_EQ(desktopError(), said);
    for (const std::string& call : fake.calls) EXPECT_NE(call.rfind(c.showSet, 0), 0u) << call;  // nothing set
    EXPECT_EQ(shown(c.desktop, fake), before);

    // The picture refused when shown: the tool's words come back.
    if (c.file) {
      ASSERT_EQ(rmdir(fake.file.c_str()), 0);
      fake.save();
    }
    fake.fail = c.showSet;
    EXPECT_FALSE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP"));
    EXPECT_EQ(desktopError(), tool + ": refused");
  }
}

}  // namespace

namespace {

// A pick of the user's while globe runs is recorded at the next refresh,
// which paints over it; the stop gives back that newest pick.
TEST_F(BackendTest, NewPickSurvivesARefresh) {
  for (const Case& c : kCases) {
    if (!c.userPicks) continue;
    SCOPED_TRACE(c.desktop);
    FakeDesktop fake;
    begin(c, &fake);
    const HOBJECT object = start(c, &fake);
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
    c.userPicks(fake);
    Store picked;
    for (const auto& [key, value] : fake.settings)
      if (value.find("new.png") != std::string::npos) picked[key] = value;
    ASSERT_FALSE(picked.empty());
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB001.BMP")) << desktopError();
    for (const auto& [key, value] : picked) EXPECT_NE(fake.settings[key].find("ZGLOB001"), std::string::npos) << key;
    ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
    for (const auto& [key, value] : picked) EXPECT_EQ(fake.settings[key], value) << key;
  }
}

// A monitor plugged in during the run gets globe's picture, and at the
// stop the user's first recorded wallpaper; none keeps globe's.
TEST_F(BackendTest, MonitorPluggedInDuringTheRunIsGivenBackToo) {
  const Case& xfce = kCases[5];
  FakeDesktop fake;
  begin(xfce, &fake);
  const HOBJECT object = start(xfce, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
  const std::string c = "/backdrop/screen0/monitorC/workspace0";
  fake.settings[c + "/last-image"] = "/usr/share/backgrounds/xfce/default.png";  // xfdesktop's own choice
  fake.settings[c + "/image-style"] = "5";
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB001.BMP")) << desktopError();
  EXPECT_EQ(fake.settings[c + "/last-image"], "/p/ZGLOB001.BMP");
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
  for (const auto& [key, value] : fake.settings) EXPECT_EQ(value.find("ZGLOB"), std::string::npos) << key;
  // Its own wallpaper was seen before globe's picture came: it is recorded.
  EXPECT_EQ(fake.settings[c + "/last-image"], "/usr/share/backgrounds/xfce/default.png");

  // Plugged in and painted over by a crashed run: the main wallpaper.
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB002.BMP")) << desktopError();
  const std::string d = "/backdrop/screen0/monitorD/workspace0";
  fake.settings[d + "/last-image"] = "/p/ZGLOB002.BMP";
  fake.settings[d + "/image-style"] = "6";
  const HOBJECT again = start(xfce, &fake);
  ASSERT_TRUE(WinSetObjectData(again, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(fake.settings[d + "/last-image"], "/home/u/a.png");
  EXPECT_EQ(fake.settings[d + "/image-style"], "5");
}

// A picture counts as shown when the desktop took any part of it, and the
// part it did not take is told; a refused one never counts.
TEST_F(BackendTest, PartTakenIsShownRefusedIsNot) {
  const Case& gnome = kCases[0];
  FakeDesktop fake;
  begin(gnome, &fake);
  fake.fail = "gsettings set org.gnome.desktop.background picture-uri-dark";
  HOBJECT object = start(gnome, &fake);
  EXPECT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP"));
  EXPECT_EQ(desktopError(), "gsettings: refused");
  EXPECT_EQ(fake.settings["picture-uri"], "'file:///p/ZGLOB000.BMP'");
  EXPECT_EQ(fake.settings["picture-options"], "spanned");

  const Case& sway = kCases[6];
  begin(sway, &fake);
  fake.fail.clear();
  object = start(sway, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
  fake.fail = "swaymsg output * bg \"/p/ZGLOB001";
  EXPECT_FALSE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB001.BMP"));
  EXPECT_EQ(desktopError(), "swaymsg: refused");
  EXPECT_EQ(fake.screen["*"], "\"/p/ZGLOB000.BMP\" fill");
  fake.fail.clear();
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(fake.screen, sway.usersScreen);
}

// A crash in one directory, the stop in another: the record is the user's,
// wherever globe runs; one an earlier version left in a directory counts.
TEST_F(BackendTest, RecordFollowsTheUserNotTheDirectory) {
  const Case& gnome = kCases[0];
  FakeDesktop fake;
  begin(gnome, &fake);
  ASSERT_EQ(mkdir("a", 0700), 0);
  ASSERT_EQ(mkdir("b", 0700), 0);
  ASSERT_EQ(chdir("a"), 0);
  HOBJECT object = start(gnome, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/w/a/ZGLOB000.BMP")) << desktopError();
  ASSERT_EQ(chdir("../b"), 0);  // the first copy crashed; the next runs here
  object = start(gnome, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/w/b/ZGLOB000.BMP")) << desktopError();
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(fake.settings, gnome.users);

  // An earlier version's record in the working directory, globe's picture on show.
  const std::string earlier = "desktop=gnome\npicture-uri='file:///old.png'\npicture-options='zoom'\n";
  writeBytes("GLOBE.WALLPAPER", std::vector<uint8_t>(earlier.begin(), earlier.end()));
  fake.settings["picture-uri"] = fake.settings["picture-uri-dark"] = "'file:///w/b/ZGLOB003.BMP'";
  object = start(gnome, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(fake.settings["picture-uri"], "'file:///old.png'");
  EXPECT_FALSE(isRegularFile("GLOBE.WALLPAPER"));
  ASSERT_EQ(chdir(".."), 0);
}

}  // namespace

namespace {

// A process that looks like PCManFM's desktop: argv[0] pcmanfm, then
// --desktop and the profile, in the given environment; it sleeps.
pid_t lookAlikePcmanfm(const std::string& profile, const char* environment) {
  const pid_t child = fork();
  if (child == 0) {
    const std::string command = "exec -a pcmanfm bash -c 'sleep 30; :' --desktop '--profile=" + profile + "'";
    execl("/usr/bin/env", "env", environment, "/bin/bash", "-c", command.c_str(), nullptr);
    _exit(1);
  }
  for (int k = 0; k < 500; ++k) {
    bool seen = false;
    for (const RunningProcess& p : runningProcesses("pcmanfm")) seen = seen || p.pid == child;
    if (seen) break;
    usleep(10000);
  }
  return child;
}

TEST_F(BackendTest, OnlyThisSessionsDesktopNamesAPlainProfile) {
  const Case& lxde = kCases[4];
  ASSERT_STREQ(lxde.desktop, "lxde");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // A name that leaves the settings directory, in this session; a plain
  // name in another session of this user: neither counts.
  std::vector<pid_t> strangers = {lookAlikePcmanfm("../../..", "A=1"),
                                  lookAlikePcmanfm(std::string(300, 'x'), "A=1"),
                                  lookAlikePcmanfm("Other", "XDG_RUNTIME_DIR=/run/user/elsewhere")};
  FakeDesktop fake;
  begin(lxde, &fake);
  HOBJECT object = start(lxde, &fake);
  ASSERT_TRUE(WinSetObjectData(object, "BACKGROUND=/p/ZGLOB000.BMP")) << desktopError();
  EXPECT_NE(fake.calls.back().find("pcmanfm --profile=LXDE "), std::string::npos) << fake.calls.back();
  // This session's desktop with its own profile: settings and commands go there.
  strangers.push_back(lookAlikePcmanfm("Mine", "A=1"));
  ASSERT_EQ(system(("mkdir -p " + dir + "/config/pcmanfm/Mine").c_str()), 0);
  object = start(lxde, &fake);
  WinSetObjectData(object, "BACKGROUND=/p/ZGLOB001.BMP");
  EXPECT_NE(fake.calls.back().find("pcmanfm --profile=Mine "), std::string::npos) << fake.calls.back();
  for (const pid_t p : strangers) {
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
  }
}

}  // namespace
