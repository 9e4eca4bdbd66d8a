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

/// A look's value as heliorama.conf writes it (a file: as named, maybe
/// empty).
std::string lookValue(const Looks& looks, const LookRow& row);
/// Sets a look from heliorama.conf's text; false when the text is not a
/// value it may take (the look as it was).
bool setLookValue(Looks* looks, const LookRow& row, const std::string& text);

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
