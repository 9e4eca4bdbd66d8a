// What the composition targets share: a private working directory, a small
// true-colour map of exactly its size, and a frame of exactly its size, so
// AddressSanitizer sees any pixel written outside the frame or read outside
// the map.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "picture/earthmap.h"
#include "globe/state.h"

inline void fuzzWorkingDirectory() {
  static bool done = false;
  if (done) return;
  char dir[] = "/tmp/heliorama-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  done = true;
}

inline void fuzzMap() {
  if (dayMap.pixels) return;
  dayMap.width = 16;
  dayMap.height = 8;
  dayMap.trueColour = true;
  dayMap.pixels = static_cast<uint8_t*>(malloc(16 * 8 * 3));
  for (int i = 0; i < 16 * 8 * 3; ++i) dayMap.pixels[i] = static_cast<uint8_t>(i * 7);
}

/// Allocates a frame of exactly width x height pixels, the screen's size.
inline void fuzzFrame(int32_t width, int32_t height) {
  free(frameBuffer);
  screenWidth = pictureWidth = width;
  pictureStride = static_cast<size_t>(width) * 3;
  screenHeight = pictureHeight = height;
  frameBuffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(width) * height * 3));
}
