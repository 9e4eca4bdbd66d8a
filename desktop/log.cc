// log:FILE: each setup string appended to FILE as a line, for tests and
// headless runs. Nothing to read back: whatever the log last said is ours.
#include "desktop/backend.h"
#include "platform/files.h"

namespace {

class Log : public Desktop {
 public:
  explicit Log(const std::string& file) : file_(file) {}
  const char* name() const override { return "log"; }
  bool layout(DesktopLayout*) override { return false; }
  bool read(Wallpaper*) override { return true; }
  bool showsOurs(const Wallpaper&) override { return true; }
  bool show(const std::vector<DesktopPicture>& pictures) override {
    return append("BACKGROUND=" + pictures.front().path);
  }
  bool giveBack(const Wallpaper&, const Wallpaper&) override { return append("BACKGROUND=none"); }

 private:
  bool append(const std::string& setup) {
    std::string why;
    if (appendLine(file_, setup, &why)) return true;
    error_ = "cannot write " + file_ + why;
    return false;
  }

  std::string file_;
};

}  // namespace

std::unique_ptr<Desktop> makeLogDesktop(const std::string& file) { return std::make_unique<Log>(file); }
