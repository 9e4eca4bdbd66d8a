// No desktop: images are made and removed, the wallpaper stays as it is.
#include "desktop/backend.h"

namespace {

class None : public Desktop {
 public:
  const char* name() const override { return "none"; }
  bool read(Wallpaper*, std::string*) override { return true; }
  bool show(const std::vector<DesktopPicture>&, std::string*) override { return true; }
  bool giveBack(const Wallpaper&, const Wallpaper&, std::string*) override { return true; }
};

}  // namespace

std::unique_ptr<Desktop> makeNoDesktop() { return std::make_unique<None>(); }
