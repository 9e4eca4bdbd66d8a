// One desktop: the few things globe asks of any of them. Each desktop is a
// file of its own (x11.cc, gnome.cc, kde.cc, xfce.cc, sway.cc, log.cc,
// none.cc) and a row in chooser.cc's table. Every call that can fail says
// why in *err.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "platform/spawn.h"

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
  /// spanned, unless the desktop says otherwise).
  virtual bool layout(DesktopLayout* layout, std::string* err);
  /// What the desktop shows now.
  virtual bool read(Wallpaper* now, std::string* err) = 0;
  /// Whether what `now` shows is globe's picture (any run's).
  virtual bool showsOurs(const Wallpaper& now);
  /// Puts into the user's record what `now` shows of the user's own, part
  /// by part (a monitor's, a key's): all of it at first, later a new pick
  /// of theirs. Here: the whole of `now` when none of it is globe's.
  virtual void takeUsersPicks(const Wallpaper& now, Wallpaper* record);
  /// Shows the pictures (see desktopShow): true when the desktop took any
  /// part of them, *err then saying what it did not take.
  virtual bool show(const std::vector<DesktopPicture>& pictures, std::string* err) = 0;
  /// Puts the recorded wallpaper back wherever `now` shows globe's picture;
  /// with an empty record, the desktop's plain background there.
  virtual bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) = 0;
  /// Globe's picture is no longer on show (the user replaced it): let go of
  /// whatever held it.
  virtual void forget() {}
  /// Whether globe's picture lies over the user's own, which stays there
  /// (a layer of its own): the give-back then needs no record.
  virtual bool overTheUsersOwn() const { return false; }
  /// Whether read() tells after a give-back whether the desktop took it
  /// (false for one that cannot tell, as the log).
  virtual bool readsBack() const { return true; }
  /// After a show the desktop took: one line the user should know all the
  /// same (something of theirs may cover the picture), else empty.
  virtual std::string notice() const { return ""; }
};

/// Runs a desktop's tool for at most 20 s, its output in *output when
/// asked for; on failure *err says why, with the tool's own first line of
/// error output when it gave one.
bool callTool(const Command& command, std::string* output, std::string* err);
/// The runner callTool uses: runTool, unless a test puts a fake in its
/// place (an empty function puts runTool back).
void setToolRunner(std::function<ToolRun(const Command& command, bool wantOutput, int seconds)> runner);

/// Sets key to value in the wallpaper, in its place, else at the end.
void putSetting(Wallpaper* wallpaper, const std::string& key, const std::string& value);
/// A file's URI ("file:///..."), every byte but letters, digits and
/// "/-._~" percent-encoded.
std::string fileUri(const std::string& path);
/// True when a setting's value names one of globe's own pictures.
bool isGlobePicture(const std::string& value);
/// Puts the largest monitor first.
void largestFirst(std::vector<Monitor>* monitors);
/// The picture of the monitor's size, else the first.
const DesktopPicture& pictureFor(const std::vector<DesktopPicture>& pictures, const Monitor& monitor);
