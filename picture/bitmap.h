// Writing the background image file (layout in shared/bmp_layout.h).
#pragma once
#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "shared/bmp_layout.h"

/// Writes a picture to its path, replacing the file whole: in one piece
/// when its rows are padded as the file has them (the padding zero). Ends globe with
/// "Error opening output file" when the file cannot be created, and with
/// "Error writing output file" when the data cannot be written. False, and
/// nothing written, when a stop was asked for during the write.
bool writeImageFile(const DesktopPicture& picture);
