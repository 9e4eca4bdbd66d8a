#include "desktop/backend.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/spawn.h"

bool Desktop::layout(DesktopLayout* layout) { return x11Layout(layout); }

bool Desktop::showsOurs(const Wallpaper& now) {
  for (const auto& [key, value] : now)
    if (isGlobePicture(value)) return true;
  return false;
}

bool Desktop::run(const Command& command, std::string* output) {
  ToolRun r = runTool(command, output != nullptr, 20);
  if (output) *output = r.output;
  if (r.finished && r.status == 0) return true;
  const std::string said = r.errorOutput.substr(0, r.errorOutput.find('\n'));
  if (!r.started) error_ = command[0] + " could not be started (" + r.startError + ")";
  else if (r.overflowed) error_ = command[0] + " printed more than " + std::to_string(kMostToolOutput >> 20) + " MiB; its answer was refused";
  else if (!r.finished) error_ = command[0] + " did not finish";
  else if (!said.empty()) error_ = command[0] + ": " + said;
  else error_ = command[0] + " failed (exit status " + std::to_string(r.status) + ")";
  return false;
}

bool isGlobePicture(const std::string& value) {
  const size_t name = value.rfind("/ZGLOB");
  return name != std::string::npos && value.find(".BMP", name) != std::string::npos;
}

void largestFirst(std::vector<Monitor>* monitors) {
  std::stable_sort(monitors->begin(), monitors->end(), [](const Monitor& a, const Monitor& b) {
    return static_cast<long>(a.width) * a.height > static_cast<long>(b.width) * b.height;
  });
}

const DesktopPicture& pictureFor(const std::vector<DesktopPicture>& pictures, const Monitor& monitor) {
  for (const DesktopPicture& p : pictures)
    if (p.width == monitor.width && p.height == monitor.height) return p;
  return pictures.front();
}

std::string fileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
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
