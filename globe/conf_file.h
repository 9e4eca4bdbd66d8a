// heliorama.conf: the settings a person edits by hand, beside GLOBE.CFG
// (which keeps its 48 bytes). One "key = value" a line; a line whose first
// character that is not blank is '#' is a comment. An unknown key or a bad
// value is named with its line number and passed over; the rest counts.
#pragma once
#include <string>
#include <vector>

constexpr char kConfFile[] = "heliorama.conf";

struct ConfSettings {
  int refreshOnBattery = 0;  // minutes between refreshes on battery; 0: the panel's interval
  bool trueSun = false;      // the Sun where it really stands (declination, equation of time)
};

/// Reads the text of a heliorama.conf; each problem is one line
/// ("heliorama.conf:LINE: ...") in *problems.
ConfSettings parseConf(const std::string& text, std::vector<std::string>* problems);
/// Reads heliorama.conf in the current directory (missing: the defaults).
ConfSettings loadConf(std::vector<std::string>* problems);
