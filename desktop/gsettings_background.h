// A desktop whose background is in GSettings: a schema with picture keys
// (a file URI, or a plain path) and picture-options, one picture spanned
// over the monitors. GNOME (gnome.cc), Cinnamon (cinnamon.cc) and MATE
// (mate.cc) are this, each with its own schema and keys.
#pragma once
#include <string>
#include <vector>

#include "desktop/backend.h"

struct BackgroundSchema {
  const char* name;                    // the record's desktop name
  const char* schema;                  // "org.gnome.desktop.background"
  std::vector<std::string> pictureKeys;  // "picture-uri"...
  bool uri;                            // the keys hold file:// URIs, else paths
};

class GSettingsBackground : public Desktop {
 public:
  explicit GSettingsBackground(BackgroundSchema schema) : s_(std::move(schema)) {}
  const char* name() const override { return s_.name; }
  bool read(Wallpaper* now, std::string* err) override;
  void takeUsersPicks(const Wallpaper& now, Wallpaper* record) override;
  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override;
  bool giveBack(const Wallpaper& record, const Wallpaper& now, std::string* err) override;

 private:
  bool set(const Wallpaper& values, std::string* err);

  BackgroundSchema s_;
};
