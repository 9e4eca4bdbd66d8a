// The background image file: a 24-bit bitmap in the OS/2 1.x format.
//
//   0 "BM"                      2 header size 26 (u32; not the file size)
//   6 x hotspot 0 (u16)         8 y hotspot 0 (u16)
//  10 pixel data offset 26 (u32)
//  14 information header size 12 (u32)
//  18 width (u16)  20 height (u16)  22 planes 1 (u16)  24 bits per pixel 24 (u16)
//  26 pixel rows, bottom row first, blue-green-red, each row padded with
//     zero bytes to a multiple of 4 bytes (no padding for widths that are
//     multiples of 4).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kBitmapHeaderSize = 26;

void bitmapHeader(int32_t width, int32_t height, uint8_t out[kBitmapHeaderSize]);

/// Writes frameBuffer to imagePath (replacing it whole). Ends globe with
/// "Error opening output file" when the file cannot be created, and with
/// "Error writing output file" when the data cannot be written. False, and
/// nothing written, when a stop was asked for during the write.
bool writeImageFile(int32_t width, int32_t height);
