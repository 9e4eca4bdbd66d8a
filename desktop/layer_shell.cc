// Any Wayland compositor with wlr-layer-shell (Wayfire, labwc, river,
// Hyprland...): globe's own swaybg shows the picture on every output, as a
// background layer over the user's own. Each picture gets a new swaybg,
// started before the last one ends (no flash); the give-back ends globe's
// swaybg, and the user's background shows again. One left running by a
// keep stop (detached, with ZGLOBE.BMP) is found by the swaybg programs
// that show a picture of globe's on this Wayland display.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "desktop/backend.h"
#include "desktop/sway.h"
#include "platform/spawn.h"

namespace {

// Long enough for swaybg to put its picture up, or to refuse a compositor
// without layer-shell.
constexpr int kSettleMilliseconds = 300;

class LayerShell : public Desktop {
 public:
  const char* name() const override { return "layer-shell"; }

  bool read(Wallpaper* now, std::string* err) override {
    const char* display = getenv("WAYLAND_DISPLAY");
    if (!display || !*display) {
      *err = "no Wayland display (WAYLAND_DISPLAY is not set)";
      return false;
    }
    shown_.clear();
    for (const SwaybgPicture& s : swaybgPictures(std::string("WAYLAND_DISPLAY=") + display)) {
      if (!isGlobePicture(s.picture)) continue;  // the user's own background
      now->emplace_back("@shown", s.picture);
      shown_.push_back(s.pid);
    }
    return true;
  }

  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    const int started = startProgram({"swaybg", "-o", "*", "-i", pictures.front().path, "-m", "fill"}, err);
    if (!started) {
      if (err->find(strerror(ENOENT)) != std::string::npos) *err = "swaybg is not installed (Debian package swaybg)";
      return false;
    }
    if (endsWithin(started, kSettleMilliseconds)) {
      *err = "swaybg ended at once: the compositor has no layer-shell";
      return false;
    }
    end();
    shown_ = {started};
    return true;
  }

  bool giveBack(const Wallpaper&, const Wallpaper&, std::string*) override {
    end();
    return true;
  }

 private:
  void end() {
    for (int pid : shown_) endProgram(pid);
    shown_.clear();
  }

  std::vector<int> shown_;  // globe's swaybg now (as the last read or show found them)
};

}  // namespace

std::unique_ptr<Desktop> makeLayerShellDesktop() { return std::make_unique<LayerShell>(); }
