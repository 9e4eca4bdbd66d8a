// Writing the background image file (layout in shared/bmp_layout.h).
#pragma once
#include <cstdint>
#include <string>

#include "shared/bmp_layout.h"

/// Writes a picture (rows bottom first, blue-green-red, unpadded) to path,
/// replacing it whole. Ends globe with
/// "Error opening output file" when the file cannot be created, and with
/// "Error writing output file" when the data cannot be written. False, and
/// nothing written, when a stop was asked for during the write.
bool writeImageFile(const uint8_t* pixels, int32_t width, int32_t height, const std::string& path);
