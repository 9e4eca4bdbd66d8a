// Built without X11 headers: an x11 desktop that says so, and no X screen.
#include "desktop/backend.h"
#include "desktop/x11.h"

namespace {

class MissingX11 : public Desktop {
 public:
  const char* name() const override { return "x11"; }
  bool layout(DesktopLayout*, std::string* err) override { return missing(err); }
  bool read(Wallpaper*, std::string* err) override { return missing(err); }
  bool show(const std::vector<DesktopPicture>&, std::string* err) override { return missing(err); }
  bool giveBack(const Wallpaper&, const Wallpaper&, std::string* err) override { return missing(err); }

 private:
  // Returns false so that each override can pass on message and result in one step; err must not
  // be null.
  static bool missing(std::string* err) {
    *err = "this globe was built without X11";
    return false;
  }
};

}  // namespace

std::unique_ptr<Desktop> makeX11Desktop(bool onlyIfAnswering) {
  // Without X11 no display can answer, so a probing caller gets null; otherwise it gets an object
  // whose operations fail with the message.
  if (onlyIfAnswering) return nullptr;
  return std::make_unique<MissingX11>();
}

// Leaves the layout untouched.
bool x11Layout(DesktopLayout*) { return false; }

// With no names, Xfce's show() finds no backdrop to make up when its channel lists none.
std::vector<std::string> x11OutputNames() { return {}; }
