// What the composition targets share: a private working directory, a small
// true-colour map of exactly its size, and a frame of exactly its size, so
// AddressSanitizer sees any pixel written outside the frame or read outside
// the map.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "picture/picture.h"

inline void fuzzWorkingDirectory() {
  static bool done = false;
  if (done) return;
  char dir[] = "/tmp/heliorama-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  done = true;
}

/// The picture the targets draw: a small true-colour map, and a frame of
/// exactly width x height pixels, the screen's size.
inline Picture& fuzzPicture(int32_t width, int32_t height) {
  static EarthMap map;
  static Picture p;
  if (!map.pixels) {
    map.width = 16;
    map.height = 8;
    map.trueColour = true;
    map.pixels = static_cast<uint8_t*>(malloc(16 * 8 * 3));
    for (int i = 0; i < 16 * 8 * 3; ++i) map.pixels[i] = static_cast<uint8_t>(i * 7);
  }
  free(p.frameBuffer);
  p = Picture();
  p.dayMap = &map;
  p.pictureWidth = width;
  p.pictureStride = static_cast<size_t>(width) * 3;
  p.screenHeight = p.pictureHeight = height;
  p.frameBuffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height * 3));
  return p;
}
