// heliorama.conf: the settings a person edits by hand, beside GLOBE.CFG
// (which keeps its 48 bytes). One "key = value" a line; a line whose first
// character that is not blank is '#' is a comment. An unknown key or a bad
// value is named with its line number and passed over; the rest counts.
#pragma once
#include <string>
#include <vector>

#include "picture/looks.h"

constexpr char kConfFile[] = "heliorama.conf";

struct ConfSettings {
  int refreshOnBattery = 0;  // minutes between refreshes on battery; 0: the panel's interval
  Looks looks;
};

/// Reads the text of a heliorama.conf; each problem is one line
/// ("heliorama.conf:LINE: ...") in *problems.
ConfSettings parseConf(const std::string& text, std::vector<std::string>* problems);
/// Reads heliorama.conf in the current directory (missing: the defaults).
ConfSettings loadConf(std::vector<std::string>* problems);

/// The text with `key` set to `value`: its line replaced where it is (the
/// last one, when there are several), else a line added at the end; every
/// other line, comments included, kept as it stands.
std::string withConfValue(const std::string& text, const std::string& key, const std::string& value);
/// Sets one key in heliorama.conf, written whole (a temporary file, then
/// renamed); false with the reason in *why.
bool saveConfValue(const std::string& key, const std::string& value, std::string* why);
