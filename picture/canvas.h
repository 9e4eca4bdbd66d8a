// What the picture is drawn with: the settings, the picture being drawn and
// its light. The program sets them; the picture code reads them.
#pragma once
#include <atomic>
#include <cstdint>

#include "picture/settings.h"
#include "platform/console.h"  // fatalError

extern Settings settings;  // the program changes it only under its settings mutex

/// Set when the program is asked to stop: drawing ends at the next row.
extern std::atomic<uint8_t> quitRequested;

/// The screen the globe's diameter refers to (the first monitor).
extern int32_t screenWidth;
extern int32_t screenHeight;

/// The picture being drawn (one monitor's): its size, and the margin above
/// and below its globe.
extern int32_t pictureWidth;
extern int32_t pictureHeight;
extern int32_t pictureMargin;
/// pictureWidth x pictureHeight pixels of blue, green, red; row 0 is the
/// bottom row of the picture, rows pictureStride bytes apart (a monitor's
/// picture may be drawn in place inside a wider spanned one).
extern uint8_t* frameBuffer;
extern size_t pictureStride;
/// Set while the picture's memory is known to be all zero (fresh from the
/// system): a black background then needs no filling.
extern bool frameIsZero;

/// Light values of the current image, from the settings.
extern double ambientFactor;
extern double lightFactor;

