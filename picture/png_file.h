// Writing a picture as PNG (by libpng), for --render.
#pragma once
#include <string>

#include "desktop/desktop.h"

/// Writes a picture to its path as an 8-bit RGB PNG, replacing the file
/// whole; false with the reason in *why.
bool writePngFile(const DesktopPicture& picture, std::string* why);
