// One desktop: the few things globe asks of any of them. Each desktop is a
// file of its own (x11.cc, gnome.cc, kde.cc, xfce.cc, sway.cc, log.cc,
// none.cc) with a maker listed in chooser.cc.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop.h"

/// A wallpaper as the settings that make it: (key, value) pairs in the
/// desktop's own terms (GSettings keys, xfconf properties, a pixmap id...).
using Wallpaper = std::vector<std::pair<std::string, std::string>>;
using Command = std::vector<std::string>;

class Desktop {
 public:
  virtual ~Desktop() = default;
  /// The name its record goes under ("x11", "gnome"...).
  virtual const char* name() const = 0;
  /// The monitors now, as this desktop lays its pictures out (RandR's,
  /// spanned, unless the desktop says otherwise); false when unknown.
  virtual bool layout(DesktopLayout* layout);
  /// What the desktop shows now; false when it cannot be read.
  virtual bool read(Wallpaper* now) = 0;
  /// Whether what `now` shows is globe's picture (any run's).
  virtual bool showsOurs(const Wallpaper& now);
  /// Shows the pictures (see desktopShow).
  virtual bool show(const std::vector<DesktopPicture>& pictures) = 0;
  /// Puts the recorded wallpaper back wherever `now` shows globe's picture;
  /// with an empty record, the desktop's plain background there.
  virtual bool giveBack(const Wallpaper& record, const Wallpaper& now) = 0;
  /// Globe's picture is no longer on show (the user replaced it): let go of
  /// whatever held it.
  virtual void forget() {}

  /// Why the last call failed.
  const std::string& error() const { return error_; }

 protected:
  /// Runs a tool for at most 20 s; on failure error() says why, with the
  /// tool's own first line of error output when it gave one.
  bool run(const Command& command, std::string* output = nullptr);
  std::string error_;
};

/// With onlyIfAnswering, null when no X display answers (else a desktop
/// that reports the display's problem at each request).
std::unique_ptr<Desktop> makeX11Desktop(bool onlyIfAnswering);
std::unique_ptr<Desktop> makeGnomeDesktop();
std::unique_ptr<Desktop> makeKdeDesktop();
std::unique_ptr<Desktop> makeXfceDesktop();
std::unique_ptr<Desktop> makeSwayDesktop();
std::unique_ptr<Desktop> makeLogDesktop(const std::string& file);
std::unique_ptr<Desktop> makeNoDesktop();

/// A file's URI ("file:///..."), every byte but letters, digits and
/// "/-._~" percent-encoded.
std::string fileUri(const std::string& path);
/// True when a setting's value names one of globe's own pictures.
bool isGlobePicture(const std::string& value);

/// The X display's RandR monitors on its root window, the primary (else the
/// largest) first, when the display can be opened.
bool x11Layout(DesktopLayout* layout);
/// Puts the largest monitor first.
void largestFirst(std::vector<Monitor>* monitors);
/// The picture of the monitor's size, else the first.
const DesktopPicture& pictureFor(const std::vector<DesktopPicture>& pictures, const Monitor& monitor);
/// Names of the X display's connected outputs (RandR).
std::vector<std::string> x11OutputNames();

/// The active outputs in sway's list (`swaymsg -t get_outputs -r`, JSON),
/// each at its current mode: one picture per output size.
DesktopLayout swayLayout(const std::string& json);
/// GNOME's monitors from the text gdbus prints for mutter's
/// org.gnome.Mutter.DisplayConfig.GetCurrentState: one picture spanned
/// over them; false when the text is not such a state.
bool mutterLayout(const std::string& state, DesktopLayout* layout);
/// The backgrounds in sway's configuration (`swaymsg -t get_config -r`,
/// JSON): each output name with the arguments after its "bg".
Wallpaper swayBackgrounds(const std::string& json);
