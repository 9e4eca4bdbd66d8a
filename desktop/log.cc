// log:FILE: each setup string appended to FILE as a line, for tests and
// headless runs. Nothing to read back: whatever the log last said is ours.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/backend.h"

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
    // Never blocking on a FIFO: only a regular file is a log.
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st;
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::string line = setup + "\n";
    const bool ok = regular && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) close(fd);
    if (!ok) error_ = "cannot write " + file_ + (fd >= 0 && !regular ? " (not a regular file)" : "");
    return ok;
  }

  std::string file_;
};

}  // namespace

std::unique_ptr<Desktop> makeLogDesktop(const std::string& file) { return std::make_unique<Log>(file); }
