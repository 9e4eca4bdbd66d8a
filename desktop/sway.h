// What sway answers, read: its outputs and the backgrounds in its
// configuration.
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
/// The pictures the swaybg processes of the sway at this socket show (their
/// -i arguments).
std::vector<std::string> swaybgPictures(const std::string& swaysock);
