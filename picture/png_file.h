// Writing a picture as PNG (by libpng), for --render.
#pragma once
#include <cstdint>
#include <string>

/// Writes a picture (rows bottom first, blue-green-red, unpadded) to path as
/// an 8-bit RGB PNG, replacing it whole; false with the reason in *why.
bool writePngFile(const uint8_t* pixels, int32_t width, int32_t height, const std::string& path,
                  std::string* why);
