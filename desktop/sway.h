// What sway answers, read: its outputs and the backgrounds in its
// configuration; and what the swaybg programs show.
#pragma once
#include <string>
#include <vector>

#include "desktop/backend.h"

/// The active outputs in sway's list (`swaymsg -t get_outputs -r`, JSON),
/// each at its current mode, turned with its transform: one picture per
/// output size.
DesktopLayout swayLayout(const std::string& json);
/// The backgrounds in sway's configuration (`swaymsg -t get_config -r`,
/// JSON): each output name with the arguments after its "bg".
Wallpaper swayBackgrounds(const std::string& json);
/// A swaybg program running now and the picture it shows (its -i argument).
struct SwaybgPicture {
  int pid;
  std::string picture;
};
/// The swaybg programs whose environment holds `variable` ("NAME=value":
/// sway's SWAYSOCK for those sway started, the WAYLAND_DISPLAY for those of
/// a display), with their pictures.
std::vector<SwaybgPicture> swaybgPictures(const std::string& variable);
