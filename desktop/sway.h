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
/// The pictures a swaybg command line shows (its -i arguments).
std::vector<std::string> swaybgPictures(const std::vector<std::string>& argv);
/// The pictures of the swaybg programs sway started on the socket
/// `swaysock`: their environment holds SWAYSOCK=swaysock, and the user who
/// owns that socket runs them.
std::vector<std::string> swayShownPictures(const std::string& swaysock);
