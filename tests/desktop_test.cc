#include <cstring>
#include <map>
#include <memory>

#include "desktop/backend.h"
#include "desktop/chooser.h"
#include "desktop/kde_script.h"
#include "desktop/mutter_state.h"
#include "desktop/record.h"
#include "desktop/sway.h"
#include "desktop/value_text.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "test_util.h"

#ifdef HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/system.h"
#include "desktop/x11_image.h"
#include "shared/bmp_layout.h"
#include "xvfb.h"
#endif

namespace {

TEST(DesktopTest, AutoDetection) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* desktop;
  } cases[] = {
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "Unity"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, "cinnamon"},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "GNOME-Flashback:GNOME"}}, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "MATE"}}, "mate"},
      {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, "lxqt"},
      {{{"XDG_CURRENT_DESKTOP", "LXDE"}}, "lxde"},
      {{{"XDG_CURRENT_DESKTOP", "Wayfire"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "layer-shell"},
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "gnome"},
      {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
      {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, "x11"},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}}, "kde"},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, "xfce"},
      {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}}, "sway"},
      {{{"XDG_CURRENT_DESKTOP", "sway"}}, "sway"},
      {{{"XDG_CURRENT_DESKTOP", "i3"}}, "x11"},
      {{}, "x11"},
      {{{"XDG_CURRENT_DESKTOP", "GNOMEISH"}}, "x11"},
  };
  for (const Case& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(detectDesktop(env), c.desktop) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
  }
}

// Without an X display, auto-detection finds no desktop; a named x11 stays
// chosen and says why each request fails.
TEST(DesktopTest, NoDisplayNoDesktop) {
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("XDG_CURRENT_DESKTOP");
  unsetenv("SWAYSOCK");
  unsetenv("HELIORAMA_DESKTOP");
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), 0u);
  setenv("HELIORAMA_DESKTOP", "x11", 1);
  const HOBJECT x11 = WinQueryObject("<WP_DESKTOP>");
  ASSERT_NE(x11, 0u);
  EXPECT_FALSE(WinSetObjectData(x11, "BACKGROUND=/tmp/ZGLOB000.BMP"));
  EXPECT_NE(desktopError(), "");
  setenv("HELIORAMA_DESKTOP", "none", 1);
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), 0u);
  EXPECT_TRUE(desktopChosenNone());
  unsetenv("HELIORAMA_DESKTOP");
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

// The record's file: beside the locks (this test's directory).
std::string recordFile() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return std::string(getenv("HELIORAMA_LOCK_DIR")) + "/heliorama-wallpaper@" + host;
}

// Each desktop's record is its own: writing or dropping one keeps the
// others; a file left in the working directory by an earlier version is
// taken in once (a desktop recorded in both keeps this user's record) and
// removed; globe's own pictures are never recorded; a record that cannot
// be written, or read whole, says why and is left as it is.
using WallpaperRecordTest = InTempDir;

TEST_F(WallpaperRecordTest, OneRecordPerDesktop) {
  std::string why;
  ASSERT_TRUE(saveWallpaperRecord("gnome", {{"picture-uri", "'file:///kept.png'"}}, &why)) << why;
  writeBytes("GLOBE.WALLPAPER", {'d', 'e', 's', 'k', 't', 'o', 'p', '=', 'x', '1', '1', '\n',
                                 'p', 'i', 'x', 'm', 'a', 'p', '=', '7', '\n', 'd', 'e', 's', 'k', 't', 'o', 'p', '=',
                                 'g', 'n', 'o', 'm', 'e', '\n', 'a', '=', 'b', '\n'});
  Wallpaper x11, got;
  ASSERT_TRUE(loadWallpaperRecord("x11", &x11, &why)) << why;
  EXPECT_EQ(x11, (Wallpaper{{"pixmap", "7"}}));
  EXPECT_FALSE(isRegularFile("GLOBE.WALLPAPER"));  // taken in
  ASSERT_TRUE(loadWallpaperRecord("gnome", &got, &why)) << why;
  EXPECT_EQ(got, (Wallpaper{{"picture-uri", "'file:///kept.png'"}}));

  const Wallpaper gnome = {{"picture-uri", "'file:///home/ann/a=b.jpg'"}, {"picture-options", "'zoom'"}};
  ASSERT_TRUE(saveWallpaperRecord("gnome", gnome, &why)) << why;
  ASSERT_TRUE(saveWallpaperRecord("x11", {{"pixmap", "9"}}, &why)) << why;
  ASSERT_TRUE(loadWallpaperRecord("gnome", &got, &why)) << why;
  EXPECT_EQ(got, gnome);
  ASSERT_TRUE(loadWallpaperRecord("x11", &got, &why)) << why;
  EXPECT_EQ(got, (Wallpaper{{"pixmap", "9"}}));
  ASSERT_TRUE(loadWallpaperRecord("xfce", &got, &why)) << why;
  EXPECT_TRUE(got.empty());

  ASSERT_TRUE(saveWallpaperRecord("x11", {}, &why)) << why;  // given back
  ASSERT_TRUE(loadWallpaperRecord("x11", &got, &why)) << why;
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(loadWallpaperRecord("gnome", &got, &why)) << why;
  EXPECT_EQ(got, gnome);
  ASSERT_TRUE(saveWallpaperRecord("gnome", {}, &why)) << why;
  EXPECT_FALSE(isRegularFile(recordFile().c_str()));  // nothing left: no file

  // Any run's picture, in any directory, is not the user's.
  ASSERT_TRUE(saveWallpaperRecord("gnome", {{"picture-uri", "'file:///elsewhere/ZGLOB004-2.BMP'"},
                                            {"picture-uri-dark", "'file:///home/ann/dark.png'"}}, &why));
  ASSERT_TRUE(loadWallpaperRecord("gnome", &got, &why)) << why;
  EXPECT_EQ(got, (Wallpaper{{"picture-uri-dark", "'file:///home/ann/dark.png'"}}));

  EXPECT_FALSE(saveWallpaperRecord("gnome", {{"picture-uri", "'a\nb'"}}, &why));  // kept wrong: not kept
  const std::vector<uint8_t> big(2 << 20, 'x');
  writeBytes(recordFile(), big);
  EXPECT_FALSE(loadWallpaperRecord("gnome", &got, &why));
  EXPECT_FALSE(saveWallpaperRecord("gnome", gnome, &why));
  EXPECT_EQ(why, recordFile() + " is too big for a wallpaper record");
  EXPECT_EQ(readBytes(recordFile()), big);  // never rewritten shorter
  ASSERT_EQ(unlink(recordFile().c_str()), 0);
  ASSERT_EQ(mkdir(recordFile().c_str(), 0755), 0);
  EXPECT_FALSE(saveWallpaperRecord("gnome", gnome, &why));
  EXPECT_EQ(why, recordFile() + " is not a regular file");
}

TEST(DesktopTest, SwayBackgroundsFromItsConfiguration) {
  const std::string config =
      R"({"config": "# mine\nset $pics /home/ann/pics\noutput * bg $pics/sea.png fill\n)"
      R"(output HDMI-A-1 mode 1920x1080 background \"/home/ann/my pics/b.jpg\" center #000000\n)"
      R"(output eDP-1 {\n    scale 2\n    bg /home/ann/caf\u00e9.png fit\n}\noutput DP-2 disable\n"})";
  EXPECT_EQ(swayBackgrounds(config),
            (Wallpaper{{"*", "$pics/sea.png fill"},
                       {"HDMI-A-1", "\"/home/ann/my pics/b.jpg\" center #000000"},
                       {"eDP-1", "/home/ann/caf\xc3\xa9.png fit"}}));
  EXPECT_TRUE(swayBackgrounds(R"({"config": "output * mode 800x600\n"})").empty());
  EXPECT_TRUE(swayBackgrounds("not json").empty());
}

// Each active output at its current mode, turned ones across, the largest
// first; one picture per size.
TEST(DesktopTest, SwayOutputs) {
  struct Case {
    const char* json;
    std::vector<std::string> expected;  // "NAME WxH"
  } cases[] = {
      {R"([{"name": "HEADLESS-1", "active": true, "scale": 2.0, "current_mode": {"width": 800, "height": 600,
          "refresh": 60000}, "rect": {"x": 0, "y": 0, "width": 400, "height": 300}}, {"name": "DP-2",
          "active": true, "transform": "normal", "current_mode": {"width": 2560, "height": 1440, "refresh": 59951},
          "modes": [{"width": 1024, "height": 768}]}])",
       {"DP-2 2560x1440", "HEADLESS-1 800x600"}},
      {R"([{"name":"eDP-1","active":true,"transform":"90","current_mode":{"width":1920,"height":1080}},)"
       R"({"name":"DP-1","active":false,"current_mode":{"width":0,"height":0}}])",
       {"eDP-1 1080x1920"}},
      {R"([{"name": "a\"{b", "active": true, "current_mode": {"width": 640, "height": 480}}])", {"a\"{b 640x480"}},
      {"[]", {}},
      {"not json", {}},
  };
  for (const Case& c : cases) {
    const DesktopLayout layout = swayLayout(c.json);
    EXPECT_FALSE(layout.spanned);
    std::vector<std::string> got;
    for (const Monitor& m : layout.monitors)
      got.push_back(m.name + " " + std::to_string(m.width) + "x" + std::to_string(m.height));
    EXPECT_EQ(got, c.expected) << c.json;
  }
}

// Every transform sway knows: a quarter turn, flipped or not, swaps the
// sides. Monitors that share one side still get the picture of their own
// size.
TEST(DesktopTest, SwayTransformsAndPicturesBySize) {
  const struct {
    const char* transform;
    bool turned;
  } turns[] = {{"normal", false}, {"90", true},          {"180", false},         {"270", true},
               {"flipped", false}, {"flipped-90", true}, {"flipped-180", false}, {"flipped-270", true}};
  for (const auto& t : turns) {
    const DesktopLayout layout = swayLayout(std::string(R"([{"name":"A","active":true,"transform":")") + t.transform +
                                            R"(","current_mode":{"width":1920,"height":1080}}])");
    ASSERT_EQ(layout.monitors.size(), 1u) << t.transform;
    EXPECT_EQ(layout.monitors[0].width, t.turned ? 1080 : 1920) << t.transform;
    EXPECT_EQ(layout.monitors[0].height, t.turned ? 1920 : 1080) << t.transform;
  }

  const DesktopLayout layout = swayLayout(
      R"([{"name":"A","active":true,"current_mode":{"width":1920,"height":1080}},)"
      R"({"name":"B","active":true,"current_mode":{"width":1920,"height":1200}},)"
      R"({"name":"C","active":true,"current_mode":{"width":1600,"height":1200}}])");
  const std::vector<DesktopPicture> pictures = {
      {nullptr, 1920, 1200, "b"}, {nullptr, 1920, 1080, "a"}, {nullptr, 1600, 1200, "c"}};
  ASSERT_EQ(layout.monitors.size(), 3u);
  for (const Monitor& m : layout.monitors) {
    const std::string want(1, static_cast<char>(m.name[0] - 'A' + 'a'));
    EXPECT_EQ(pictureFor(pictures, m).path, want) << m.name;
  }
  EXPECT_EQ(pictureFor(pictures, {"D", 0, 0, 1920, 1000}).path, "b");  // no picture of its size: the first
}

// JSON's escapes and GVariant's, as the desktops' tools print them.
TEST(DesktopTest, QuotedTextEscapes) {
  const struct {
    const char* text;
    const char* value;  // null: not a value
  } cases[] = {
      {R"("a\nb\r\t\b\f\/\\\"")", "a\nb\r\t\b\f/\\\""},
      {R"('it\'s \a\v')", "it's \a\v"},
      {R"("\u00e9\u20ac")", "\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83c\udf0d")", "\xf0\x9f\x8c\x8d"},      // a surrogate pair: one character
      {R"('\U0001F30D')", "\xf0\x9f\x8c\x8d"},
      {R"("\ud83c x")", "\xef\xbf\xbd x"},              // a lone half: the replacement character
      {R"("\ud83c\u0041")", "\xef\xbf\xbd" "A"},
      {R"("\u12")", nullptr},
      {R"("\u12g4")", nullptr},
      {R"("open)", nullptr},
  };
  for (const auto& c : cases) {
    Value v;
    EXPECT_EQ(readValue(c.text, &v), c.value != nullptr) << c.text;
    if (c.value) {
      EXPECT_EQ(v.text, c.value) << c.text;
    }
  }
  // A configuration with CRLF line ends gives back the background without the CR.
  EXPECT_EQ(swayBackgrounds(R"({"config": "output * bg /w/a.png fill\r\n"})"),
            (Wallpaper{{"*", "/w/a.png fill"}}));
}

// Mutter's state as gdbus prints it (taken from GNOME Shell 43 with two
// virtual monitors): the physical layout spans the modes at their places;
// the logical one is made at the largest scale; the primary comes first.
TEST(DesktopTest, MutterMonitors) {
  const std::string physical =
      "(uint32 2, [(('Meta-0', 'MetaVendor', 'MetaVirtualMonitor', '0x00'), [('1280x720@60.000', 1280, 720, "
      "60.0, 1.0, [1.0], {'is-current': <true>, 'is-preferred': <true>})], {'is-builtin': <false>, "
      "'display-name': <'MetaVendor'>}), (('Meta-1', 'MetaVendor', 'MetaVirtualMonitor', '0x01'), "
      "[('1024x768@60.000', 1024, 768, 60.0, 1.0, [1.0], {'is-preferred': <true>}), ('800x600@60.000', 800, "
      "600, 60.0, 1.0, [1.0], {'is-current': <true>})], {'is-builtin': <false>, 'display-name': "
      "<'MetaVendor'>})], [(0, 0, 1.0, uint32 0, false, [('Meta-0', 'MetaVendor', 'MetaVirtualMonitor', "
      "'0x00')], @a{sv} {}), (1280, 0, 1.0, 0, true, [('Meta-1', 'MetaVendor', 'MetaVirtualMonitor', "
      "'0x01')], {})], {'layout-mode': <uint32 2>, 'legacy-ui-scaling-factor': <1>})\n";
  DesktopLayout layout;
  ASSERT_TRUE(mutterLayout(physical, &layout));
  EXPECT_TRUE(layout.spanned);
  EXPECT_EQ(layout.width, 2080);
  EXPECT_EQ(layout.height, 720);
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_EQ(layout.monitors[0].name, "Meta-1");
  EXPECT_EQ((std::vector<int>{layout.monitors[0].x, layout.monitors[0].y, layout.monitors[0].width,
                              layout.monitors[0].height}),
            (std::vector<int>{1280, 0, 800, 600}));

  // Logical: a 2560x1600 panel at scale 2 is 1280x800 wide in the layout,
  // a 1280x720 monitor at scale 1 beside it; made at scale 2.
  std::string logical = physical;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"('1280x720@60.000', 1280, 720", "('2560x1600@60.000', 2560, 1600"},
           {"('800x600@60.000', 800, 600", "('1280x720@60.000', 1280, 720"},
           {"[(0, 0, 1.0, uint32 0, false", "[(0, 0, 2.0, uint32 0, true"},
           {"(1280, 0, 1.0, 0, true", "(1280, 0, 1.0, 0, false"},
           {"<uint32 2>", "<uint32 1>"}})
    logical.replace(logical.find(from), from.size(), to);
  ASSERT_TRUE(mutterLayout(logical, &layout));
  EXPECT_EQ(layout.width, 5120);
  EXPECT_EQ(layout.height, 1600);
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_EQ((std::vector<int>{layout.monitors[0].x, layout.monitors[0].width, layout.monitors[0].height}),
            (std::vector<int>{0, 2560, 1600}));
  EXPECT_EQ((std::vector<int>{layout.monitors[1].x, layout.monitors[1].width, layout.monitors[1].height}),
            (std::vector<int>{2560, 2560, 1440}));

  // Larger than a picture can be once made at scale 2.
  std::string tooWide = logical;
  tooWide.replace(tooWide.find("('1280x720@60.000', 1280"), 24, "('1280x720@60.000', 21280");
  EXPECT_FALSE(mutterLayout(tooWide, &layout));
  for (const char* broken : {"", "(uint32 2, [], [], {})", "Error: GDBus.Error:org.freedesktop.DBus.Error",
                             "((((((((((((((((((((((((((((((((((((((((", "(uint32 2, [(('A', 'b'"})
    EXPECT_FALSE(mutterLayout(broken, &layout)) << broken;
}

// Plasma's listing becomes a record, and a record becomes a script only
// when every value is a plain string literal: a damaged or hostile record
// puts nothing back.
TEST(DesktopTest, KdeWallpaperRecord) {
  const std::string listing =
      "1\t\"org.kde.image\"\t\"file:///home/u/sea \\\"blue\\\".png\"\t\"\"\n"
      "7\t\"org.kde.color\"\t\"\"\t\"51,102,153\"\n\n";
  const Wallpaper record = kdeWallpapers(listing);
  ASSERT_EQ(record, (Wallpaper{{"1/plugin", "\"org.kde.image\""},
                              {"1/Image", "\"file:///home/u/sea \\\"blue\\\".png\""},
                              {"1/Color", "\"\""},
                              {"7/plugin", "\"org.kde.color\""},
                              {"7/Image", "\"\""},
                              {"7/Color", "\"51,102,153\""}}));
  const Command restore = kdeRestoreCommand(record);
  ASSERT_EQ(restore.size(), 5u);
  EXPECT_EQ(restore[0], "qdbus");
  for (const char* part : {"desktopById(1)", "d.wallpaperPlugin = \"org.kde.image\"",
                           "d.writeConfig('Image', \"file:///home/u/sea \\\"blue\\\".png\")", "desktopById(7)",
                           "d.writeConfig('Color', \"51,102,153\")"})
    EXPECT_NE(restore[4].find(part), std::string::npos) << part;

  for (const char* bad : {"1\t\"a\"\t\"b\"\n", "x\t\"a\"\t\"b\"\t\"c\"\n", "1\t\"a\"\t\"b\"\t\"c\n",
                          "Error: org.kde.plasmashell not found\n"})
    EXPECT_TRUE(kdeWallpapers(bad).empty()) << bad;
  const std::string escapes[] = {"\"a\"); evil(); (\"", "\"a\\\"", "\"a\nb\"", "a", "\"\\\""};
  for (const std::string& value : escapes) {
    Wallpaper damaged = record;
    damaged[1].second = value;
    EXPECT_TRUE(kdeRestoreCommand(damaged).empty()) << value;
  }
  Wallpaper misnamed = record;
  misnamed[3].first = "7); evil(/plugin";
  EXPECT_TRUE(kdeRestoreCommand(misnamed).empty());
  EXPECT_TRUE(kdeRestoreCommand(Wallpaper(record.begin(), record.begin() + 2)).empty());
  EXPECT_NE(kdePlainBlackCommand({"1", "7"})[4].find("for (const id of [1, 7])"), std::string::npos);
  EXPECT_TRUE(kdePlainBlackCommand({"1", "7]) evil(); for (const id of ["}).empty());
}

// Plasma's screens (X11) or KScreen's outputs (Wayland) as monitors, and
// each desktop the picture of its screen's size, found by the screen's
// place; paths become file URIs in plain string literals.
TEST(DesktopTest, KdeScreensAndPictures) {
  DesktopLayout layout = kdeLayout("1 1280 0 800 600\n0 0 0 1280 720\n1 1280 0 800 600\nError\n-1 0 0 5 5\n");
  EXPECT_FALSE(layout.spanned);
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_EQ((std::vector<int>{layout.monitors[0].x, layout.monitors[0].width, layout.monitors[1].x,
                              layout.monitors[1].width}),
            (std::vector<int>{0, 1280, 1280, 800}));

  // kscreen-doctor -j: a 2560x1600 panel at scale 2 (1280 wide in the
  // layout), a monitor turned right and the primary, one output disabled.
  const std::string kscreen = R"({"outputs": [
      {"name": "eDP-1", "enabled": true, "connected": true, "currentModeId": "2", "priority": 2,
       "pos": {"x": 0, "y": 0}, "rotation": 1, "scale": 2,
       "modes": [{"id": "1", "size": {"width": 1920, "height": 1200}}, {"id": "2", "size": {"width": 2560, "height": 1600}}],
       "size": {"width": 2560, "height": 1600}},
      {"name": "DP-1", "enabled": true, "connected": true, "currentModeId": "5", "priority": 1,
       "pos": {"x": 1280, "y": 0}, "rotation": 8, "scale": 1,
       "modes": [{"id": "5", "size": {"width": 1920, "height": 1080}}], "size": {"width": 1920, "height": 1080}},
      {"name": "HDMI-1", "enabled": false, "connected": true, "currentModeId": "", "pos": {"x": 0, "y": 0},
       "modes": [], "size": {"width": 0, "height": 0}}], "screen": {"id": 0}})";
  ASSERT_TRUE(kscreenLayout(kscreen, &layout));
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_EQ(layout.monitors[0].name, "DP-1");
  EXPECT_EQ((std::vector<int>{layout.monitors[0].x, layout.monitors[0].width, layout.monitors[0].height}),
            (std::vector<int>{1280, 1080, 1920}));
  EXPECT_EQ((std::vector<int>{layout.monitors[1].x, layout.monitors[1].width, layout.monitors[1].height}),
            (std::vector<int>{0, 2560, 1600}));
  const std::vector<Monitor> monitors = layout.monitors;
  // Before Plasma 5.24: no ranks, the primary marked.
  ASSERT_TRUE(kscreenLayout(R"({"outputs": [
      {"name": "A", "enabled": true, "connected": true, "pos": {"x": 0, "y": 0}, "size": {"width": 800, "height": 600}},
      {"name": "B", "enabled": true, "connected": true, "primary": true, "pos": {"x": 800, "y": 0},
       "size": {"width": 1024, "height": 768}}]})", &layout));
  ASSERT_EQ(layout.monitors.size(), 2u);
  EXPECT_EQ(layout.monitors[0].name, "B");
  EXPECT_FALSE(kscreenLayout("{\"outputs\": []}", &layout));
  EXPECT_FALSE(kscreenLayout("kscreen.doctor: Invalid config.", &layout));

  const Command show = kdeShowCommand(monitors, {{nullptr, 1080, 1920, "/p/ZGLOB001.BMP"},
                                                        {nullptr, 2560, 1600, "/p/\"a\\b#/ZGLOB001-2.BMP"}});
  ASSERT_EQ(show.size(), 5u);
  for (const char* part : {"\"1280,0\": \"file:///p/ZGLOB001.BMP\"",
                           "\"0,0\": \"file:///p/%22a%5Cb%23/ZGLOB001-2.BMP\"",
                           "pictures[g.x + ',' + g.y] || \"file:///p/ZGLOB001.BMP\"", "'org.kde.image'"})
    EXPECT_NE(show[4].find(part), std::string::npos) << part << "\n" << show[4];
}

TEST(DesktopTest, ToolRunsReportOutputStatusAndDeadline) {
  struct Case {
    std::vector<std::string> argv;
    bool started, finished;
    int status;
    std::string output, errorOutput;
    bool overflowed = false;
  } cases[] = {
      {{"sh", "-c", "echo out; echo err >&2; exit 3"}, true, true, 3, "out\n", "err\n"},
      {{"sh", "-c", "kill -TERM $$"}, true, true, 128 + 15, "", ""},
      {{"sh", "-c", "exec sleep 30"}, true, false, 0, "", ""},  // killed at the 1 s deadline
      {{"/nonexistent/tool"}, false, false, 0, "", ""},
      // Printing without end, on either output: ended and refused at the cap.
      {{"yes"}, true, false, 0, "", "", true},
      {{"sh", "-c", "yes >&2"}, true, false, 0, "", "", true},
      {{"sh", "-c", "head -c " + std::to_string(kMostToolOutput) + " /dev/zero | tr '\\0' x; echo -n y >&2"},
       true, true, 0, std::string(kMostToolOutput, 'x'), "y"},
      {{"sh", "-c", "head -c " + std::to_string(kMostToolOutput + 1) + " /dev/zero"}, true, false, 0, "", "", true},
  };
  for (const Case& c : cases) {
    ToolRun r = runTool(c.argv, true, c.overflowed ? 20 : 1);
    EXPECT_EQ(r.overflowed, c.overflowed) << c.argv.back();
    EXPECT_EQ(r.started, c.started) << c.argv.back();
    EXPECT_EQ(r.finished, c.finished) << c.argv.back();
    EXPECT_EQ(r.status, c.status) << c.argv.back();
    EXPECT_EQ(r.output, c.output) << c.argv.back();
    EXPECT_EQ(r.errorOutput, c.errorOutput) << c.argv.back();
  }
}

// A failing desktop tool is reported in its own words when it has some,
// and the user's wallpaper that cannot be read is not replaced.
using DesktopToolTest = InTempDir;

TEST_F(DesktopToolTest, FailureShowsTheToolsFirstErrorLine) {
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  setenv("HELIORAMA_DESKTOP", "gnome", 1);
  struct Case {
    const char* script;  // the stand-in gsettings; null: none on PATH
    const char* error;
    const char* calls;   // what it was asked: never "set" when "get" failed
  } cases[] = {
      {"echo 'error: dconf is not running' >&2; echo more >&2; exit 1",
       "gsettings: error: dconf is not running", "get\n"},
      {"exit 4", "gsettings failed (exit status 4)", "get\n"},
      {"case $1 in get) echo \"'file:///a.png'\";; set) echo 'cannot write' >&2; exit 1;; esac",
       "gsettings: cannot write", "get\nget\nget\nset\n"},
      {nullptr, "gsettings could not be started", ""},
      {"/usr/bin/yes", "gsettings printed more than 8 MiB; its answer was refused", "get\n"},
  };
  for (const Case& c : cases) {
    unlink("calls");
    if (c.script) {
      FILE* f = fopen("gsettings", "w");
      fprintf(f, "#!/bin/sh\necho $1 >> %s/calls\n%s\n", dir.c_str(), c.script);
      fclose(f);
      chmod("gsettings", 0755);
    } else {
      unlink("gsettings");
      setenv("PATH", dir.c_str(), 1);
    }
    const HOBJECT gnome = WinQueryObject("<WP_DESKTOP>");
    ASSERT_NE(gnome, 0u);
    EXPECT_FALSE(WinSetObjectData(gnome, "BACKGROUND=/tmp/ZGLOB000.BMP"));
    EXPECT_EQ(desktopError().substr(0, strlen(c.error)), c.error);
    const std::vector<uint8_t> calls = readBytes("calls");
    EXPECT_EQ(std::string(calls.begin(), calls.end()), c.calls) << c.error;
  }
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("HELIORAMA_DESKTOP");
}

#ifdef HAVE_X11

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

Pixmap rootPixmap(Display* d, const char* property) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  Pixmap p = None;
  XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, property, False), 0, 1, False,
                     AnyPropertyType, &type, &format, &items, &after, &data);
  if (data && items == 1 && type == XA_PIXMAP) p = *reinterpret_cast<Pixmap*>(data);
  if (data) XFree(data);
  return p;
}

bool pixmapAlive(Display* d, Pixmap p) {
  Window root;
  int x, y;
  unsigned w, h, border, depth;
  return XGetGeometry(d, p, &root, &x, &y, &w, &h, &border, &depth) != 0;
}

unsigned long pixelAt(Display* d, Drawable from, int x, int y) {
  XImage* image = XGetImage(d, from, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return p;
}

// A 4 x 2 picture: the corner (top left) gives the background colour.
// Rows bottom first, blue-green-red.
const std::vector<uint8_t> kPicture = {
    1, 2, 3, 10, 20, 30, 40, 50, 60, 1, 2, 3,     // bottom row
    1, 2, 3, 70, 80, 90, 100, 110, 120, 1, 2, 3,  // top row: corner, C, D
};
const unsigned long kBackground = 0x030201, kC = 0x5a5046, kD = 0x786e64, kA = 0x1e140a;

// Hundreds of refreshes, from memory and from the file: each picture's
// pixmap replaces the last, which is freed; the picture sits centred on
// the screen with the background colour around it.
// In a temporary directory: the user's picture is recorded in the current
// directory.
using DesktopX11Test = InTempDir;

TEST_F(DesktopX11Test, RootPixmapsAreReplacedAndFreed) {
  Xvfb server("64x48");
  ASSERT_NE(server.display(), "");
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("HELIORAMA_SCREEN");
  setenv("HELIORAMA_DESKTOP", "x11", 1);
  const HOBJECT x11 = WinQueryObject("<WP_DESKTOP>");
  ASSERT_NE(x11, 0u);
  setScreenSizeSource(desktopScreenSize);  // as globe does
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 64);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 48);

  char dir[] = "/tmp/heliorama-x11-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string bmp = std::string(dir) + "/ZGLOB000.BMP";
  std::vector<uint8_t> file(kBitmapHeaderSize);
  bitmapHeader(4, 2, file.data());
  file.insert(file.end(), kPicture.begin(), kPicture.end());
  writeBytes(bmp, file);
  const std::string setup = "BACKGROUND=" + bmp;

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignoreXErrors);
  // Every picture goes into the one pixmap of ours, published each time.
  Pixmap ours = None;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(i % 2 ? desktopShow(x11, {{kPicture.data(), 4, 2, bmp}}) : WinSetObjectData(x11, setup.c_str()))
        << desktopError();
    const Pixmap now = rootPixmap(d, "_XROOTPMAP_ID");
    ASSERT_NE(now, None);
    EXPECT_EQ(rootPixmap(d, "ESETROOT_PMAP_ID"), now);
    EXPECT_EQ(rootPixmap(d, "_HELIORAMA_PMAP"), now);
    if (ours == None) ours = now;
    ASSERT_EQ(now, ours) << "refresh " << i;
  }
  // Centred: columns 30..33, rows 23..24.
  const struct {
    int x, y;
    unsigned long pixel;
  } expected[] = {{31, 23, kC}, {32, 23, kD}, {31, 24, kA}, {0, 0, kBackground}, {63, 47, kBackground}};
  for (const auto& e : expected) EXPECT_EQ(pixelAt(d, ours, e.x, e.y), e.pixel) << e.x << "," << e.y;

  // "none" without another program's picture: black, in ours.
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  const Pixmap black = rootPixmap(d, "_XROOTPMAP_ID");
  EXPECT_EQ(black, ours);
  EXPECT_EQ(rootPixmap(d, "_HELIORAMA_PMAP"), black);
  EXPECT_EQ(pixelAt(d, black, 31, 23), 0ul);
  EXPECT_EQ(pixelAt(d, DefaultRootWindow(d), 31, 23), 0ul);
  XCloseDisplay(d);
  EXPECT_FALSE(WinSetObjectData(x11, ("BACKGROUND=" + std::string(dir) + "/missing.BMP").c_str()));
  unlink(bmp.c_str());
  rmdir(dir);
  unsetenv("DISPLAY");
  unsetenv("HELIORAMA_DESKTOP");
}

// A screen-sized picture goes to the server in bands of some hundred rows
// at this width, the lowest first and cut short: every pixel arrives in its
// place.
TEST_F(DesktopX11Test, APictureOfSeveralBandsArrivesWhole) {
  const int width = 2048, height = 1100;
  Xvfb server("2048x1100x24");
  ASSERT_NE(server.display(), "");
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("HELIORAMA_DESKTOP", "x11", 1);
  const HOBJECT x11 = WinQueryObject("<WP_DESKTOP>");
  ASSERT_NE(x11, 0u);
  std::vector<uint8_t> rows(3 * width * height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7 + i / 6143);
  ASSERT_TRUE(desktopShow(x11, {{rows.data(), width, height, "ZGLOB000.BMP"}})) << desktopError();
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XImage* shown = XGetImage(d, rootPixmap(d, "_XROOTPMAP_ID"), 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(shown, nullptr);
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rows[3 * (static_cast<size_t>(height - 1 - y) * width + x)];
      const unsigned long want = static_cast<unsigned long>(p[2]) << 16 | p[1] << 8 | p[0];
      if (XGetPixel(shown, x, y) != want && ++wrong <= 3) ADD_FAILURE() << "at " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  XDestroyImage(shown);
  XCloseDisplay(d);
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  unsetenv("DISPLAY");
  unsetenv("HELIORAMA_DESKTOP");
}

// Another program's picture stays alive under ours, is recorded, and comes
// back with "none"; a picture the user put up meanwhile stays; a record
// naming a window is no picture. Two monitors span the root window; a
// picture of another size sits centred on each.
TEST_F(DesktopX11Test, UsersPictureComesBackAndMonitorsGetAPictureEach) {
  Xvfb server("64x48");
  ASSERT_NE(server.display(), "");
  setenv("DISPLAY", server.display().c_str(), 1);
  ASSERT_EQ(system(("xrandr -d " + server.display() + " --setmonitor left 32/0x48/0+0+0 screen >/dev/null && "
                    "xrandr -d " + server.display() + " --setmonitor right 32/0x48/0+32+0 none >/dev/null")
                       .c_str()),
            0);
  unsetenv("HELIORAMA_SCREEN");
  setenv("HELIORAMA_DESKTOP", "x11", 1);
  const HOBJECT x11 = WinQueryObject("<WP_DESKTOP>");
  ASSERT_NE(x11, 0u);
  setScreenSizeSource(desktopScreenSize);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 32);  // one monitor's size
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 48);
  DesktopLayout layout;
  ASSERT_TRUE(desktopLayout(&layout));
  EXPECT_TRUE(layout.spanned);
  EXPECT_EQ((std::vector<int>{layout.width, layout.height, layout.monitors.at(0).x, layout.monitors.at(1).x}),
            (std::vector<int>{64, 48, 0, 32}));

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignoreXErrors);
  const Window root = DefaultRootWindow(d);
  // A wallpaper set the way hsetroot and feh do: a pixmap that outlives us.
  const auto setRoot = [&](unsigned long colour, bool esetroot = true) {
    Display* setter = XOpenDisplay(server.display().c_str());
    Pixmap p = XCreatePixmap(setter, root, 64, 48, DefaultDepth(setter, 0));
    GC gc = XCreateGC(setter, p, 0, nullptr);
    XSetForeground(setter, gc, colour);
    XFillRectangle(setter, p, gc, 0, 0, 64, 48);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
      if (esetroot || strcmp(name, "ESETROOT_PMAP_ID") != 0)
        XChangeProperty(setter, root, XInternAtom(setter, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&p), 1);
    XSetWindowBackgroundPixmap(setter, root, p);
    XClearWindow(setter, root);
    XFreeGC(setter, gc);
    XSetCloseDownMode(setter, RetainPermanent);
    XCloseDisplay(setter);
    return p;
  };
  const Pixmap users = setRoot(0x336699);
  const DesktopPicture picture = {kPicture.data(), 4, 2, "/unused/ZGLOB000.BMP"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(desktopShow(x11, {picture})) << desktopError();
  const Pixmap ours = rootPixmap(d, "_XROOTPMAP_ID");
  EXPECT_TRUE(pixmapAlive(d, users));
  const std::vector<uint8_t> record = readBytes(recordFile());
  EXPECT_EQ(std::string(record.begin(), record.end()),
            "desktop=x11\npixmap=" + std::to_string(users) + "\nesetroot=\n");
  // Columns 14..17 on the left monitor, 46..49 on the right.
  for (int x : {15, 47}) EXPECT_EQ(pixelAt(d, ours, x, 23), kC) << x;
  for (int x : {0, 31, 32, 40, 63}) EXPECT_EQ(pixelAt(d, ours, x, 23), kBackground) << x;

  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(rootPixmap(d, "_XROOTPMAP_ID"), users);
  EXPECT_EQ(rootPixmap(d, "ESETROOT_PMAP_ID"), users);
  EXPECT_EQ(rootPixmap(d, "_HELIORAMA_PMAP"), None);
  EXPECT_FALSE(pixmapAlive(d, ours));
  EXPECT_EQ(pixelAt(d, root, 5, 5), 0x336699ul);
  EXPECT_FALSE(isRegularFile(recordFile().c_str()));  // given back: the record goes

  // The user puts up a new picture while globe's shows: "none" leaves it,
  // drops the record and frees ours all the same.
  ASSERT_TRUE(desktopShow(x11, {picture})) << desktopError();
  const Pixmap ours2 = rootPixmap(d, "_XROOTPMAP_ID");
  const Pixmap newer = setRoot(0x996633);
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(rootPixmap(d, "_XROOTPMAP_ID"), newer);
  EXPECT_EQ(pixelAt(d, root, 5, 5), 0x996633ul);
  EXPECT_FALSE(pixmapAlive(d, ours2));
  EXPECT_FALSE(isRegularFile(recordFile().c_str()));

  // A desktop that names its pixmap in _XROOTPMAP_ID alone (pcmanfm) gets
  // it back there alone: a setter that follows the Esetroot rule would
  // kill the client of a pixmap named in both.
  const Pixmap desktops = setRoot(0x123456, false);
  XDeleteProperty(d, root, XInternAtom(d, "ESETROOT_PMAP_ID", False));
  XSync(d, False);
  ASSERT_TRUE(desktopShow(x11, {picture})) << desktopError();
  EXPECT_NE(rootPixmap(d, "ESETROOT_PMAP_ID"), None);
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  EXPECT_EQ(rootPixmap(d, "_XROOTPMAP_ID"), desktops);
  EXPECT_EQ(rootPixmap(d, "ESETROOT_PMAP_ID"), None);

  // A record naming a window (as if damaged) gives black, never the window.
  ASSERT_TRUE(desktopShow(x11, {picture})) << desktopError();
  const Window window = XCreateSimpleWindow(d, root, 0, 0, 8, 8, 0, 0, 0xffffff);
  XSync(d, False);
  const std::string damaged = "desktop=x11\npixmap=" + std::to_string(window) + "\n";
  writeBytes(recordFile(), std::vector<uint8_t>(damaged.begin(), damaged.end()));
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  EXPECT_NE(rootPixmap(d, "_XROOTPMAP_ID"), static_cast<Pixmap>(window));
  EXPECT_EQ(pixelAt(d, root, 5, 5), 0ul);
  XCloseDisplay(d);
  unsetenv("DISPLAY");
  unsetenv("HELIORAMA_DESKTOP");
}

// An opaque desktop window over a monitor hides the root, also inside a
// window manager's frame: the picture is not counted as shown, and the
// message names the program and the desktop that would show it; a
// transparent one (32-bit, as nemo-desktop's), a smaller one, or a window
// of another type hide nothing.
TEST_F(DesktopX11Test, DesktopWindowOverTheRootIsNamed) {
  Xvfb server("64x48");
  ASSERT_NE(server.display(), "");
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("HELIORAMA_DESKTOP", "x11", 1);
  const HOBJECT x11 = WinQueryObject("<WP_DESKTOP>");
  ASSERT_NE(x11, 0u);
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  const DesktopPicture picture = {kPicture.data(), 4, 2, "/unused/ZGLOB000.BMP"};
  const struct {
    const char* name;
    int width;
    bool desktopType, transparent, framed;
    const char* error;  // "": shown
  } cases[] = {
      {"caja", 64, true, false, false, "caja covers it: use HELIORAMA_DESKTOP=mate"},
      {"Pcmanfm", 64, true, false, false, "pcmanfm covers it: use HELIORAMA_DESKTOP=lxde"},
      {"Nemo-desktop", 64, true, false, false, "nemo-desktop covers it: use HELIORAMA_DESKTOP=cinnamon"},
      {"mystery", 64, true, false, false, "mystery covers the root window"},
      {"nemo-desktop", 64, true, true, false, ""},
      {"caja", 40, true, false, false, ""},
      {"xterm", 64, false, false, false, ""},
      {"xfdesktop", 64, true, false, true, "xfdesktop covers it: use HELIORAMA_DESKTOP=xfce"},
      {"xfdesktop", 40, true, false, true, ""},
  };
  for (const auto& c : cases) {
    XSetWindowAttributes attributes = {};
    Visual* visual = DefaultVisual(d, 0);
    int depth = DefaultDepth(d, 0);
    unsigned long mask = 0;
    XVisualInfo argb;
    if (c.transparent) {
      ASSERT_TRUE(XMatchVisualInfo(d, 0, 32, TrueColor, &argb)) << "no 32-bit visual";
      visual = argb.visual;
      depth = 32;
      attributes.colormap = XCreateColormap(d, DefaultRootWindow(d), visual, AllocNone);
      mask = CWColormap | CWBorderPixel | CWBackPixel;
    }
    // A frame as window managers put around a window: covering, untyped,
    // with windows of its own beside the one it frames.
    const Window frame = c.framed ? XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 48, 0, 0, 0) : None;
    if (frame) {
      XCreateSimpleWindow(d, frame, 0, 0, 64, 4, 0, 0, 0);
      XMapSubwindows(d, frame);
      XMapWindow(d, frame);
    }
    const Window w = XCreateWindow(d, frame ? frame : DefaultRootWindow(d), 0, 0, c.width, 48, 0, depth, InputOutput,
                                   visual, mask, &attributes);
    XClassHint hint = {const_cast<char*>(c.name), const_cast<char*>(c.name)};
    XSetClassHint(d, w, &hint);
    Atom type = XInternAtom(d, c.desktopType ? "_NET_WM_WINDOW_TYPE_DESKTOP" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    XMapWindow(d, w);
    XSync(d, False);
    EXPECT_EQ(desktopShow(x11, {picture}), *c.error == 0) << c.name;
    EXPECT_EQ(desktopError(), c.error) << c.name;
    XDestroyWindow(d, frame ? frame : w);
    XSync(d, False);
  }
  ASSERT_TRUE(WinSetObjectData(x11, "BACKGROUND=none")) << desktopError();
  XCloseDisplay(d);
  unsetenv("DISPLAY");
  unsetenv("HELIORAMA_DESKTOP");
}

// The conversion to the server's pixels, at widths that do and do not
// divide into the four-pixel steps, at 24 bits and at 16 (5-6-5: each
// channel's top bits).
TEST_F(DesktopX11Test, ServerImageHoldsEveryPixel) {
  for (const char* screen : {"64x48x24", "64x48x16"}) {
    Xvfb server(screen);
    ASSERT_NE(server.display(), "");
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);
    const bool deep = DefaultDepth(d, 0) == 24;
    ASSERT_EQ(DefaultDepth(d, 0), deep ? 24 : 16) << screen;
    for (int width : {1, 4, 7, 13, 37, 64}) {  // rows that start off and on the stores' alignment
      std::vector<uint8_t> rows(3 * width * 2);
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 37 + 11);
      const X11Picture pic = {rows.data(), 3 * static_cast<size_t>(width), width, 2};
      ServerImage image(d, width, 2);
      ASSERT_TRUE(image.ok());
      image.fill(pic, 0, 2);
      Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), width, 2, DefaultDepth(d, 0));
      GC gc = XCreateGC(d, pm, 0, nullptr);
      image.put(pm, gc, 0, 0, 0, 0, width, 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = pic.at(x, y);
          const unsigned long want = deep ? static_cast<unsigned long>(p[2] << 16 | p[1] << 8 | p[0])
                                          : static_cast<unsigned long>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
          EXPECT_EQ(pixelAt(d, pm, x, y), want) << screen << " " << width << ": " << x << "," << y;
        }
      XFreeGC(d, gc);
      XFreePixmap(d, pm);
    }
    XCloseDisplay(d);
  }
}

// A band whose server has gone, as xcb found it (the desktop-window check
// asks through xcb), is let go without a request on the dead connection,
// and the connection closes.
TEST_F(DesktopX11Test, ServerImageOfAServerGoneIsLetGo) {
  auto server = std::make_unique<Xvfb>("64x48");
  ASSERT_NE(server->display(), "");
  Display* d = XOpenDisplay(server->display().c_str());
  ASSERT_NE(d, nullptr);
  const auto previous = XSetIOErrorHandler([](Display*) { return 0; });  // survived, as globe does
  XSetIOErrorExitHandler(d, [](Display*, void*) {}, nullptr);
  auto image = std::make_unique<ServerImage>(d, 64, 2);
  ASSERT_TRUE(image->ok());
  server.reset();
  xcb_connection_t* c = XGetXCBConnection(d);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ASSERT_TRUE(xcb_connection_has_error(c));
  image.reset();
  XCloseDisplay(d);
  XSetIOErrorHandler(previous);
}
#endif

}  // namespace
