/*
 * Makes one picture for a given time and writes it to a PNG or BMP file. The arguments are checked
 * first, so a usage, time or size error returns before the user directory is entered or settings
 * are read. After that the settings, maps, screen size and looks go into the program-wide state,
 * from which currentPicture builds what the frame draws.
 */
#include "globe/render_once.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "globe/conf_file.h"
#include "globe/driver.h"
#include "globe/settings.h"
#include "globe/state.h"
#include "picture/frame.h"
#include "picture/label.h"
#include "picture/png_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/install.h"
#include "platform/system.h"

namespace {

int fail(const std::string& why) {
  fprintf(stderr, "globe: %s\n", why.c_str());
  return 1;
}

// Ignores ASCII case, so "x.PNG" passes for ".png"; the length test keeps the pointer from
// starting before a short name.
bool endsWith(const std::string& s, const char* end) {
  const size_t n = strlen(end);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, end) == 0;
}

}  // namespace

bool parseUniversalTime(const char* text, time_t* seconds) {
  struct tm t = {};
  int used = 0;
  // The count of 16 forces full-width fields: "2026-06-21T12:00" is 16 characters, while
  // "2026-6-21T12:00" reads five numbers but uses only 15 and is refused.
  if (sscanf(text, "%4d-%2d-%2dT%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &used) != 5 ||
      used != 16)
    return false;
  const char* rest = text + used;
  if (rest[0] == ':') {
    int more = 0;
    if (sscanf(rest, ":%2d%n", &t.tm_sec, &more) != 1 || more != 3) return false;
    rest += more;
  }
  if (strcmp(rest, "") != 0 && strcmp(rest, "Z") != 0 && strcmp(rest, "+00:00") != 0) return false;
  // timegm normalises t in place, so the fields as typed are kept for the comparison. *seconds is
  // written before that comparison, so a false return may still have changed it.
  const struct tm asked = t;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  *seconds = timegm(&t);
  // timegm carries 31 April into May: such a date is refused.
  return t.tm_year + 1900 == asked.tm_year && t.tm_mon + 1 == asked.tm_mon && t.tm_mday == asked.tm_mday &&
         t.tm_hour == asked.tm_hour && t.tm_min == asked.tm_min && t.tm_sec == asked.tm_sec;
}

int renderOnce(int argc, char** argv) {
  std::string file;
  const char* at = nullptr;
  const char* size = nullptr;
  if (argc >= 3) file = argv[2];
  for (int k = 3; k + 1 < argc; k += 2) {
    // An unknown or repeated option empties the file name, which the test after the loop turns
    // into the usage error.
    if (strcmp(argv[k], "--at") == 0 && !at) at = argv[k + 1];
    else if (strcmp(argv[k], "--size") == 0 && !size) size = argv[k + 1];
    else file.clear();
  }
  // Options come in pairs after three arguments, so a valid argc is odd; a lone "--at" makes it 4,
  // which the loop never looks at.
  if (file.empty() || argc % 2 == 0) {
    fprintf(stderr, "globe: usage: globe --render FILE [--at TIME] [--size WxH] (try globe --help)\n");
    return 2;
  }
  if (!endsWith(file, ".png") && !endsWith(file, ".bmp")) return fail(file + ": the name must end in .png or .bmp");
  time_t when = time(nullptr);
  if (at && !parseUniversalTime(at, &when))
    return fail(std::string("bad time ") + at + ": use Universal Time as 2026-06-21T12:00Z");
  int width = 0, height = 0;
  if (size && !parseSize(size, &width, &height))
    return fail(std::string("bad size ") + size + ": use WIDTHxHEIGHT, each 1 to 32767 (as 3840x2160)");
  // The file is named from here; the settings are read where globe reads them.
  if (file[0] != '/') file = currentDirectory() + "/" + file;
  std::string why;
  if (!enterUserDirectory("mundo.pcx", &why)) return fail(why);
  if (!size) {
    // The first monitor, as the image cycle finds it; nothing is shown.
    if (!screenVariableValid()) return fail(kScreenVariableProblem);
    // The size source must be set before the two queries that follow.
    if (WinQueryObject("<WP_DESKTOP>")) setScreenSizeSource(desktopScreenSize);
    width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  }

  // The settings as a copy that starts here would have them; a missing
  // file gives the defaults, and nothing is written.
  settings.cityDiameter = 1;
  if (!readSettingsFile(&settings)) applyDefaults(settings);
  if (!maps.loadShipped()) fatalError("Error while loading earth map");
  // currentPicture copies screenHeight, so the size has to be stored before its first call.
  screenWidth = width;
  screenHeight = height;
  const DesktopLayout layout = {width, height, false, {{"", 0, 0, width, height}}};
  std::vector<std::string> problems;
  const ConfSettings conf = loadConf(&problems);
  maps.follow(conf.looks, &problems, mapNeedOf(currentPicture(), layout));
  looks = conf.looks;
  if (std::string noFont; looks.labels && !labelFontReady(&noFont)) problems.push_back(noFont);
  // These problems are only reported; the picture is still drawn.
  for (const std::string& p : problems) fprintf(stderr, "globe: %s\n", p.c_str());

  Frame frame;
  const std::vector<DesktopPicture> pictures = frame.draw(currentPicture(), layout, dateTimeOf(when, 0), file, &why);
  if (pictures.empty()) fatalError(why.c_str());
  // A BMP is finished by the frame's commit; for a PNG commit is not called and the drawn picture
  // is encoded straight to its file.
  if (endsWith(file, ".bmp")) {
    if (!frame.commit(&why)) fatalError(why.c_str());
  } else if (!writePngFile(pictures.front(), &why)) {
    return fail(why);
  }
  maps.release();
  return 0;
}
