// log:FILE: each setup string appended to FILE as a line, for tests and
// headless runs. Nothing to read back: whatever the log last said is ours.
#include "desktop/backend.h"
#include "platform/files.h"

namespace {

class Log : public Desktop {
 public:
  explicit Log(const std::string& file) : file_(file) {}
  const char* name() const override { return "log"; }
  bool layout(DesktopLayout*, std::string* err) override {
    *err = "a log has no monitors";
    return false;
  }
  bool read(Wallpaper*, std::string*) override { return true; }
  bool showsOurs(const Wallpaper&) override { return true; }
  bool readsBack() const override { return false; }
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    return append("BACKGROUND=" + pictures.front().path, err);
  }
  bool giveBack(const Wallpaper&, const Wallpaper&, std::string* err) override {
    return append("BACKGROUND=none", err);
  }

 private:
  bool append(const std::string& setup, std::string* err) {
    std::string why;
    if (appendLine(file_, setup, &why)) return true;
    *err = "cannot write " + file_ + why;
    return false;
  }

  std::string file_;
};

}  // namespace

std::unique_ptr<Desktop> makeLogDesktop(const std::string& file) { return std::make_unique<Log>(file); }
