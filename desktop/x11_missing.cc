// Built without X11 headers: an x11 desktop that says so, and no X screen.
#include "desktop/backend.h"

namespace {

class MissingX11 : public Desktop {
 public:
  const char* name() const override { return "x11"; }
  bool layout(DesktopLayout*) override { return missing(); }
  bool read(Wallpaper*) override { return missing(); }
  bool show(const std::vector<DesktopPicture>&) override { return missing(); }
  bool giveBack(const Wallpaper&, const Wallpaper&) override { return missing(); }

 private:
  bool missing() {
    error_ = "this globe was built without X11";
    return false;
  }
};

}  // namespace

std::unique_ptr<Desktop> makeX11Desktop(bool onlyIfAnswering) {
  if (onlyIfAnswering) return nullptr;
  return std::make_unique<MissingX11>();
}

bool x11Layout(DesktopLayout*) { return false; }

std::vector<std::string> x11OutputNames() { return {}; }
