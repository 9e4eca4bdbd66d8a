// Any Wayland compositor with wlr-layer-shell (Wayfire, labwc, river,
// Hyprland...): globe's own swaybg shows the picture on every output, as a
// background layer over the user's own. Each picture gets a new swaybg,
// started before the last one ends (no flash); the give-back ends globe's
// swaybg, and the user's background shows again. The swaybg programs globe
// started are recorded beside the lock by pid and start: one left running
// by a keep stop (detached, with ZGLOBE.BMP) is found there, and no other
// swaybg, of this user or another, is ever taken for ours. A swaybg the
// user ran before ours may lie over it (sway puts a newer background
// below the older ones): it is named, never ended.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "desktop/backend.h"
#include "desktop/sway.h"
#include "platform/files.h"
#include "platform/sem.h"
#include "platform/spawn.h"
#include "platform/system.h"

namespace {

// Long enough for swaybg to put its picture up, or to refuse a compositor
// without layer-shell.
constexpr int kSettleMilliseconds = 300;

// The record of globe's swaybg programs: a line "pid start" each.
bool recordPath(std::string* path, std::string* err) { return privateFilePath("swaybg", path, err); }

// The recorded swaybg programs still running as they were started: the
// same pid and start, swaybg, this user's, in this session.
std::vector<RunningProcess> recorded() {
  std::vector<RunningProcess> found;
  std::string path, text, why;
  if (!recordPath(&path, &why) || !readRegularFile(path, kMostKernelValue, &text, &why)) return found;
  std::stringstream lines(text);
  int pid;
  uint64_t started;
  RunningProcess p;
  while (lines >> pid >> started)
    if (runningProcess(pid, &p) && p.started == started && p.argv[0].substr(p.argv[0].rfind('/') + 1) == "swaybg" &&
        inThisSession(p))
      found.push_back(p);
  return found;
}

bool record(const std::vector<RunningProcess>& programs, std::string* err) {
  std::string path, text;
  if (!recordPath(&path, err)) return false;
  if (programs.empty()) {
    if (removeFile(path) || errno == ENOENT) return true;
    *err = path + ": " + strerror(errno);
    return false;
  }
  for (const RunningProcess& p : programs) text += std::to_string(p.pid) + " " + std::to_string(p.started) + "\n";
  ReplacingFile file;
  if (file.open(path) && file.write(text.data(), text.size()) && file.commit()) return true;
  *err = "cannot write " + path;
  return false;
}

class LayerShell : public Desktop {
 public:
  const char* name() const override { return "layer-shell"; }

  bool read(Wallpaper* now, std::string* err) override {
    const char* display = getenv("WAYLAND_DISPLAY");
    if (!display || !*display) {
      *err = "no Wayland display (WAYLAND_DISPLAY is not set)";
      return false;
    }
    shown_ = recorded();
    for (const RunningProcess& p : shown_)
      for (const std::string& picture : swaybgPictures(p.argv)) now->emplace_back("@shown", picture);
    return true;
  }

  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    const int started = startProgram({"swaybg", "-o", "*", "-i", pictures.front().path, "-m", "fill"}, err);
    if (!started) {
      if (err->find(strerror(ENOENT)) != std::string::npos) *err = "swaybg is not installed (Debian package swaybg)";
      return false;
    }
    RunningProcess p;
    if (endsWithin(started, kSettleMilliseconds) || !runningProcess(started, &p)) {
      *err = "swaybg ended at once: the compositor has no layer-shell";
      return false;
    }
    // Recorded before the last ones end: a stop between leaves none unknown.
    std::vector<RunningProcess> all = shown_;
    all.push_back(p);
    if (!record(all, err)) {
      endProgram(started);
      return false;
    }
    std::vector<RunningProcess> ours = shown_;
    end();
    shown_ = {p};
    ours.push_back(p);
    notice_.clear();
    for (const RunningProcess& other : runningProcesses("swaybg")) {
      const bool isOurs = std::any_of(ours.begin(), ours.end(), [&](const RunningProcess& o) {
        return o.pid == other.pid && o.started == other.started;
      });
      if (!isOurs && other.started <= p.started && inThisSession(other))
        notice_ = "Your own swaybg (pid " + std::to_string(other.pid) +
                  ") may cover globe's picture: end it to see the globe";
    }
    return record(shown_, err);
  }

  bool overTheUsersOwn() const override { return true; }
  std::string notice() const override { return notice_; }

  bool giveBack(const Wallpaper&, const Wallpaper&, std::string* err) override {
    end();
    return record(shown_, err);
  }

 private:
  void end() {
    for (const RunningProcess& p : shown_) endProgram(p.pid);
    shown_.clear();
  }

  std::vector<RunningProcess> shown_;  // globe's swaybg now (as the last read or show found them)
  std::string notice_;                 // a swaybg of the user's that may cover ours
};

}  // namespace

std::unique_ptr<Desktop> makeLayerShellDesktop() { return std::make_unique<LayerShell>(); }
