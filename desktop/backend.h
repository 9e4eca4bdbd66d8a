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
  /// The screen size in pixels, when this desktop knows it.
  virtual bool screenSize(int* width, int* height);
  /// What the desktop shows now; false when it cannot be read.
  virtual bool read(Wallpaper* now) = 0;
  /// Whether what `now` shows is globe's picture (any run's).
  virtual bool showsOurs(const Wallpaper& now);
  /// Shows the picture.
  virtual bool show(const DesktopPicture& picture) = 0;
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

/// True when a setting's value names one of globe's own pictures.
bool isGlobePicture(const std::string& value);

/// Size of the X display's primary monitor (else its largest), when the
/// display can be opened.
bool x11ScreenSize(int* width, int* height);
/// Names of the X display's connected outputs (RandR).
std::vector<std::string> x11OutputNames();

/// The largest current mode in sway's output list (`swaymsg -t get_outputs
/// -r`, JSON); false when it lists none.
bool largestSwayOutput(const std::string& json, int* width, int* height);
/// The backgrounds in sway's configuration (`swaymsg -t get_config -r`,
/// JSON): each output name with the arguments after its "bg".
Wallpaper swayBackgrounds(const std::string& json);
