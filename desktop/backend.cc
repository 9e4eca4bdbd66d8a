/*
 * Supplies the behaviour a desktop inherits unless it overrides it, and the helpers desktops share
 * for running tools, editing settings and matching pictures. callTool goes through the replaceable
 * runner when one is set, else runTool. The file name test in isGlobePicture feeds showsOurs,
 * which in turn decides whether takeUsersPicks may replace the user's record.
 */
#include "desktop/backend.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "desktop/x11.h"

namespace {

std::function<ToolRun(const Command&, bool, int)> runner;

}  // namespace

bool Desktop::layout(DesktopLayout* layout, std::string* err) {
  if (x11Layout(layout)) return true;
  *err = "the X display's monitors cannot be read";
  return false;
}

bool Desktop::showsOurs(const Wallpaper& now) {
  for (const auto& [key, value] : now)
    if (isGlobePicture(value)) return true;
  return false;
}

void Desktop::takeUsersPicks(const Wallpaper& now, Wallpaper* record) {
  // One globe value blocks the whole copy, else globe's picture would be recorded as the user's;
  // an empty reading leaves the record alone.
  if (!now.empty() && !showsOurs(now)) *record = now;
}

void setToolRunner(std::function<ToolRun(const Command&, bool, int)> fake) { runner = std::move(fake); }

bool callTool(const Command& command, std::string* output, std::string* err) {
  ToolRun r = runner ? runner(command, output != nullptr, 20) : runTool(command, output != nullptr, 20);
  if (output) *output = std::move(r.output);
  if (r.finished && r.status == 0) return true;
  const std::string said = r.errorOutput.substr(0, r.errorOutput.find('\n'));
  // The exit status is quoted last, once the run is known to have started, kept within the output
  // limit and finished.
  if (!r.started) *err = command[0] + " could not be started (" + r.startError + ")";
  else if (r.overflowed) *err = command[0] + " printed more than " + std::to_string(kMostToolOutput >> 20) + " MiB; its answer was refused";
  else if (!r.finished) *err = command[0] + " did not finish";
  else if (!said.empty()) *err = command[0] + ": " + said;
  else *err = command[0] + " failed (exit status " + std::to_string(r.status) + ")";
  return false;
}

void putSetting(Wallpaper* wallpaper, const std::string& key, const std::string& value) {
  for (auto& entry : *wallpaper)
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  wallpaper->emplace_back(key, value);
}

bool isGlobePicture(const std::string& value) {
  const size_t name = value.rfind("/ZGLOB");
  return name != std::string::npos && value.find(".BMP", name) != std::string::npos;
}

void largestFirst(std::vector<Monitor>* monitors) {
  // Stable, so monitors of equal area (1920x1080 and 1080x1920) keep their incoming order.
  std::stable_sort(monitors->begin(), monitors->end(), [](const Monitor& a, const Monitor& b) {
    return static_cast<long>(a.width) * a.height > static_cast<long>(b.width) * b.height;
  });
}

const DesktopPicture& pictureFor(const std::vector<DesktopPicture>& pictures, const Monitor& monitor) {
  for (const DesktopPicture& p : pictures)
    if (p.width == monitor.width && p.height == monitor.height) return p;
  // The list must not be empty here.
  return pictures.front();
}

std::string fileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned bytes keep the hex index in range: 0xC3 takes hex[12] and hex[3], giving "%C3".
  for (unsigned char c : path) {
    if (std::isalnum(c) || strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}
