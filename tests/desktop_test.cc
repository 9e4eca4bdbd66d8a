#include "platform/desktop.h"

#include <map>

#include "platform/kde_wallpaper.h"
#include "platform/spawn.h"
#include "test_util.h"

#ifdef HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/system.h"
#include "platform/x11_image.h"
#include "shared/bmp_layout.h"
#include "xvfb.h"
#endif

namespace {

TEST(DesktopTest, AutoDetection) {
  struct Case {
    std::map<std::string, std::string> env;
    bool x11;
    const char* backend;
  } cases[] = {
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, true, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, true, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "Unity"}}, false, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, true, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, true, "gnome"},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}}, true, "kde"},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, true, "xfce"},
      {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}}, true, "sway"},
      {{{"XDG_CURRENT_DESKTOP", "sway"}}, false, "sway"},
      {{{"XDG_CURRENT_DESKTOP", "i3"}}, true, "x11"},
      {{}, true, "x11"},
      {{}, false, "none"},
      {{{"XDG_CURRENT_DESKTOP", "GNOMEISH"}}, false, "none"},
  };
  for (const Case& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(detectDesktop(env, c.x11), c.backend)
        << (c.env.empty() ? "(empty)" : c.env.begin()->second) << " x11=" << c.x11;
  }
}

Command xfce(const std::string& property, const char* type, const std::string& value) {
  return {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/" + property, "-n", "-t", type,
          "-s", value};
}

TEST(DesktopTest, ToolCommandLines) {
  using C = std::vector<Command>;
  const std::string path = "/home/ann/my pics/ZGLOB007.BMP";
  const std::string uri = "'file:///home/ann/my%20pics/ZGLOB007.BMP'";
  struct Case {
    std::string backend, path;
    std::vector<std::string> xfce;
    C commands;
  } cases[] = {
      {"gnome", path, {},
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-options", "zoom"}}},
      {"gnome", "", {}, {{"gsettings", "set", "org.gnome.desktop.background", "picture-options", "none"}}},
      {"kde", path, {}, {{"plasma-apply-wallpaperimage", path}}},
      {"kde", "/tmp/it's/ZGLOB000.BMP", {}, {}},  // refused by the tool: reported, not run
      {"xfce", path,
       {"/backdrop/screen0/monitorHDMI-1/workspace0/last-image",
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style",
        "/backdrop/screen0/monitor0/workspace1/last-image", "/last-image-not"},
       {xfce("monitorHDMI-1/workspace0/last-image", "string", path),
        xfce("monitorHDMI-1/workspace0/image-style", "int", "5"),  // zoomed
        xfce("monitor0/workspace1/last-image", "string", path),
        xfce("monitor0/workspace1/image-style", "int", "5")}},
      {"xfce", "", {"/backdrop/screen0/monitor0/workspace0/image-style"},
       {xfce("monitor0/workspace0/image-style", "int", "0")}},
      {"sway", path, {}, {{"swaymsg", "output", "*", "bg", "\"" + path + "\"", "fill"}}},
      {"sway", "", {}, {{"swaymsg", "output", "*", "bg", "#000000", "solid_color"}}},
      {"sway", "/tmp/a\";exec rm -rf ~;\"/ZGLOB000.BMP", {}, {}},  // never a second command
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktopCommands(c.backend, c.path, c.xfce), c.commands) << c.backend << " " << c.path;
  // An empty channel: the outputs' first workspaces, or nothing to set.
  EXPECT_EQ(desktopCommands("xfce", path, {}, "", {"HDMI-1", "screen"}),
            (std::vector<Command>{xfce("monitorHDMI-1/workspace0/last-image", "string", path),
                                  xfce("monitorHDMI-1/workspace0/image-style", "int", "5"),
                                  xfce("monitorscreen/workspace0/last-image", "string", path),
                                  xfce("monitorscreen/workspace0/image-style", "int", "5")}));
  EXPECT_EQ(desktopCommands("xfce", path, {}, "", {}), std::vector<Command>{});
  EXPECT_EQ(desktopCommands("gnome", "/a", {}, "org.cinnamon.desktop.background")[0][2],
            "org.cinnamon.desktop.background");
}

TEST(DesktopTest, MissingToolIsReportedAndNotFatal) {
  setenv("HELIORAMA_DESKTOP", "kde", 1);
  std::string oldPath = getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  EXPECT_NE(desktop, 0u);
  EXPECT_FALSE(WinSetObjectData(desktop, "BACKGROUND=/tmp/ZGLOB000.BMP"));
  EXPECT_EQ(desktopError().rfind("plasma-apply-wallpaperimage could not be started", 0), 0u)
      << desktopError();
  setenv("PATH", oldPath.c_str(), 1);
  setenv("HELIORAMA_DESKTOP", "none", 1);
  EXPECT_EQ(WinQueryObject("<WP_DESKTOP>"), 0u);
  unsetenv("HELIORAMA_DESKTOP");
}

TEST(DesktopTest, SwayOutputSizes) {
  struct Case {
    const char* json;
    bool found;
    int width, height;
  } cases[] = {
      {R"([{"name": "HEADLESS-1", "active": true, "current_mode": {"width": 800, "height": 600,
          "refresh": 60000}}, {"name": "DP-2", "active": true, "current_mode": {"width": 2560,
          "height": 1440, "refresh": 59951}}])", true, 2560, 1440},
      {R"([{"name": "DP-1", "active": false}])", false, 0, 0},
      {"[]", false, 0, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(largestSwayOutput(c.json, &w, &h), c.found) << c.json;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

// Plasma's listing becomes a record, and a record becomes a script only
// when every value is a plain string literal: a damaged or hostile record
// puts nothing back.
TEST(DesktopTest, KdeWallpaperRecord) {
  const std::string listing =
      "1\t\"org.kde.image\"\t\"file:///home/u/sea \\\"blue\\\".png\"\t\"\"\n"
      "7\t\"org.kde.color\"\t\"\"\t\"51,102,153\"\n\n";
  const Settings record = kdeWallpapers(listing);
  ASSERT_EQ(record, (Settings{{"1/plugin", "\"org.kde.image\""},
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
    Settings damaged = record;
    damaged[1].second = value;
    EXPECT_TRUE(kdeRestoreCommand(damaged).empty()) << value;
  }
  Settings misnamed = record;
  misnamed[3].first = "7); evil(/plugin";
  EXPECT_TRUE(kdeRestoreCommand(misnamed).empty());
  EXPECT_TRUE(kdeRestoreCommand(Settings(record.begin(), record.begin() + 2)).empty());
}

TEST(DesktopTest, ToolRunsReportOutputStatusAndDeadline) {
  struct Case {
    std::vector<std::string> argv;
    bool started, finished;
    int status;
    std::string output, errorOutput;
  } cases[] = {
      {{"sh", "-c", "echo out; echo err >&2; exit 3"}, true, true, 3, "out\n", "err\n"},
      {{"sh", "-c", "kill -TERM $$"}, true, true, 128 + 15, "", ""},
      {{"sh", "-c", "exec sleep 30"}, true, false, 0, "", ""},  // killed at the 1 s deadline
      {{"/nonexistent/tool"}, false, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    ToolRun r = runTool(c.argv, true, 1);
    EXPECT_EQ(r.started, c.started) << c.argv.back();
    EXPECT_EQ(r.finished, c.finished) << c.argv.back();
    EXPECT_EQ(r.status, c.status) << c.argv.back();
    EXPECT_EQ(r.output, c.output) << c.argv.back();
    EXPECT_EQ(r.errorOutput, c.errorOutput) << c.argv.back();
  }
}

// A failing desktop tool is reported in its own words when it has some.
TEST(DesktopTest, ToolFailureShowsTheToolsFirstErrorLine) {
  char dir[] = "/tmp/heliorama-tool-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string tool = std::string(dir) + "/plasma-apply-wallpaperimage";
  std::string oldPath = getenv("PATH");
  setenv("PATH", (std::string(dir) + ":" + oldPath).c_str(), 1);
  setenv("HELIORAMA_DESKTOP", "kde", 1);
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"echo 'Error: plasmashell is not running' >&2; echo more >&2; exit 255",
       "plasma-apply-wallpaperimage: Error: plasmashell is not running"},
      {"exit 4", "plasma-apply-wallpaperimage failed (exit status 4)"},
  };
  for (const Case& c : cases) {
    FILE* f = fopen(tool.c_str(), "w");
    fprintf(f, "#!/bin/sh\n%s\n", c.script);
    fclose(f);
    chmod(tool.c_str(), 0755);
    HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
    EXPECT_FALSE(WinSetObjectData(desktop, "BACKGROUND=/tmp/ZGLOB000.BMP"));
    EXPECT_EQ(desktopError(), c.error);
  }
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("HELIORAMA_DESKTOP");
  unlink(tool.c_str());
  rmdir(dir);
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
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 64);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 48);

  char dir[] = "/tmp/heliorama-x11-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string bmp = std::string(dir) + "/ZGLOB000.BMP";
  std::vector<uint8_t> file(kBitmapHeaderSize);
  bitmapHeader(4, 2, file.data());
  file.insert(file.end(), kPicture.begin(), kPicture.end());
  writeBytes(bmp, file);
  const DesktopFrame frame = {kPicture.data(), 4, 2};

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignoreXErrors);
  std::string error;
  // Every picture goes into the one pixmap of ours, published each time.
  Pixmap ours = None;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(x11SetBackground(bmp, i % 2 ? &frame : nullptr, &error)) << error;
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
  ASSERT_TRUE(x11SetBackground("", nullptr, &error));
  const Pixmap black = rootPixmap(d, "_XROOTPMAP_ID");
  EXPECT_EQ(black, ours);
  EXPECT_EQ(rootPixmap(d, "_HELIORAMA_PMAP"), black);
  EXPECT_EQ(pixelAt(d, black, 31, 23), 0ul);
  EXPECT_EQ(pixelAt(d, DefaultRootWindow(d), 31, 23), 0ul);
  XCloseDisplay(d);
  EXPECT_FALSE(x11SetBackground(std::string(dir) + "/missing.BMP", nullptr, &error));
  unlink(bmp.c_str());
  rmdir(dir);
  unsetenv("DISPLAY");
}

// Another program's picture stays alive under ours and comes back with
// "none"; with two monitors the picture sits centred on each.
TEST_F(DesktopX11Test, UsersPictureComesBackAndMonitorsGetAPictureEach) {
  Xvfb server("64x48");
  ASSERT_NE(server.display(), "");
  setenv("DISPLAY", server.display().c_str(), 1);
  ASSERT_EQ(system(("xrandr -d " + server.display() + " --setmonitor left 32/0x48/0+0+0 screen >/dev/null && "
                    "xrandr -d " + server.display() + " --setmonitor right 32/0x48/0+32+0 none >/dev/null")
                       .c_str()),
            0);
  unsetenv("HELIORAMA_SCREEN");
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 32);  // one monitor's size
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 48);

  // The user's wallpaper, set the way hsetroot and feh do.
  Display* setter = XOpenDisplay(server.display().c_str());
  ASSERT_NE(setter, nullptr);
  const Window root = DefaultRootWindow(setter);
  Pixmap users = XCreatePixmap(setter, root, 64, 48, DefaultDepth(setter, 0));
  GC gc = XCreateGC(setter, users, 0, nullptr);
  XSetForeground(setter, gc, 0x336699);
  XFillRectangle(setter, users, gc, 0, 0, 64, 48);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
    XChangeProperty(setter, root, XInternAtom(setter, name, False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&users), 1);
  XFreeGC(setter, gc);
  XSetCloseDownMode(setter, RetainPermanent);
  XCloseDisplay(setter);

  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignoreXErrors);
  const DesktopFrame frame = {kPicture.data(), 4, 2};
  std::string error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(x11SetBackground("/unused", &frame, &error)) << error;
  const Pixmap ours = rootPixmap(d, "_XROOTPMAP_ID");
  EXPECT_TRUE(pixmapAlive(d, users));
  const std::vector<uint8_t> record = readBytes("GLOBE.WALLPAPER");
  EXPECT_EQ(std::string(record.begin(), record.end()), "desktop=x11\npixmap=" + std::to_string(users) + "\n");
  // Columns 14..17 on the left monitor, 46..49 on the right.
  for (int x : {15, 47}) EXPECT_EQ(pixelAt(d, ours, x, 23), kC) << x;
  for (int x : {0, 31, 32, 40, 63}) EXPECT_EQ(pixelAt(d, ours, x, 23), kBackground) << x;

  // A third program's picture over ours: ours is freed all the same.
  Pixmap other = XCreatePixmap(d, DefaultRootWindow(d), 64, 48, DefaultDepth(d, 0));
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_XROOTPMAP_ID", False), XA_PIXMAP, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&other), 1);
  XSync(d, False);
  ASSERT_TRUE(x11SetBackground("", nullptr, &error)) << error;
  EXPECT_EQ(rootPixmap(d, "_XROOTPMAP_ID"), users);
  EXPECT_EQ(rootPixmap(d, "_HELIORAMA_PMAP"), None);
  EXPECT_FALSE(pixmapAlive(d, ours));
  EXPECT_EQ(pixelAt(d, DefaultRootWindow(d), 5, 5), 0x336699ul);
  EXPECT_TRUE(readBytes("GLOBE.WALLPAPER").empty());  // put back: the record goes
  XCloseDisplay(d);
  unsetenv("DISPLAY");
}

// The conversion to the server's pixels, at widths that do and do not
// divide into the four-pixel steps.
TEST_F(DesktopX11Test, ServerImageHoldsEveryPixel) {
  Xvfb server("64x48");
  ASSERT_NE(server.display(), "");
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  for (int width : {1, 4, 7, 13}) {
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
        EXPECT_EQ(pixelAt(d, pm, x, y), static_cast<unsigned long>(p[2] << 16 | p[1] << 8 | p[0]))
            << width << ": " << x << "," << y;
      }
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
  }
  XCloseDisplay(d);
}
#endif

}  // namespace
