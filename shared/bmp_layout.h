// The layout of globe's images: a 24-bit bitmap in the OS/2 1.x format.
//
//   0 "BM"                      2 header size 26 (u32; not the file size)
//   6 x hotspot 0 (u16)         8 y hotspot 0 (u16)
//  10 pixel data offset 26 (u32)
//  14 information header size 12 (u32)
//  18 width (u16)  20 height (u16)  22 planes 1 (u16)  24 bits per pixel 24 (u16)
//  26 pixel rows, bottom row first, blue-green-red, each row padded with
//     zero bytes to a multiple of 4 bytes (no padding for widths that are
//     multiples of 4).
//
// Written by globe, read by the x11 back-end for a picture it does
// not have in memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shared/bytes.h"

constexpr size_t kBitmapHeaderSize = 26;

/// Bytes of one stored row, padding included.
inline size_t bitmapRowBytes(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

inline void bitmapHeader(int32_t width, int32_t height, uint8_t out[kBitmapHeaderSize]) {
  out[0] = 'B';
  out[1] = 'M';
  put_u32le(out + 2, kBitmapHeaderSize);
  put_u16le(out + 6, 0);
  put_u16le(out + 8, 0);
  put_u32le(out + 10, kBitmapHeaderSize);
  put_u32le(out + 14, 12);
  put_u16le(out + 18, static_cast<uint32_t>(width));
  put_u16le(out + 20, static_cast<uint32_t>(height));
  put_u16le(out + 22, 1);
  put_u16le(out + 24, 24);
}

/// Width and height from a header of this layout; false for anything else.
inline bool readBitmapHeader(const uint8_t in[kBitmapHeaderSize], int32_t* width, int32_t* height) {
  if (in[0] != 'B' || in[1] != 'M' || get_u32le(in + 10) != kBitmapHeaderSize ||
      get_u16le(in + 24) != 24)
    return false;
  *width = static_cast<int32_t>(get_u16le(in + 18));
  *height = static_cast<int32_t>(get_u16le(in + 20));
  return *width > 0 && *height > 0;
}
