// A desktop drawn by a PCManFM file manager, which sets its wallpaper from
// the command line (`PROGRAM --profile=P --set-wallpaper=FILE
// --wallpaper-mode=MODE`, handed to the running desktop) and keeps it in a
// settings file of the profile. LXQt (lxqt.cc, pcmanfm-qt) and LXDE
// (lxde.cc, pcmanfm) are this, each with its own program and file.
#pragma once
#include <string>
#include <vector>

#include "desktop/backend.h"

struct PcmanfmFlavour {
  const char* name;            // the record's desktop name
  const char* program;         // "pcmanfm-qt"
  const char* defaultProfile;  // the profile when no running desktop names one
  const char* settingsFile;    // under ${XDG_CONFIG_HOME}/PROGRAM/PROFILE/
  const char* wallpaperKey;    // "Wallpaper"
  const char* modeKey;         // "WallpaperMode"
  const char* globeMode;       // how globe's picture is shown; null: in the mode in effect (see lxqt.cc)
  bool spanned;                // one picture over all monitors, else the first's size
};

class PcmanfmDesktop : public Desktop {
 public:
  explicit PcmanfmDesktop(const PcmanfmFlavour& flavour) : f_(flavour) {}
  const char* name() const override { return f_.name; }
  bool layout(DesktopLayout* layout, std::string* err) override;
  bool read(Wallpaper* now, std::string* err) override;
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override;
  bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) override;

 private:
  std::string profile() const;
  bool set(const std::string& picture, const std::string& mode, std::string* err);

  PcmanfmFlavour f_;
  std::string modeRead_;  // the mode the settings named at the last read
};

/// The profile a desktop process's command line names ("--profile=P" or
/// "--profile P"), "" when it names none or is not the desktop (no
/// "--desktop").
std::string pcmanfmProfile(const std::vector<std::string>& argv);
/// A "key=value" line's value in a settings file's text ("" when none).
std::string settingsValue(const std::string& text, const std::string& key);
