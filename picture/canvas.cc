/*
 * Holds the drawing state that the picture code shares as globals, empty until a picture is set
 * up.
 */
#include "picture/canvas.h"

Settings settings;
std::atomic<uint8_t> quitRequested{0};
int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t pictureWidth = 0;
int32_t pictureHeight = 0;
int32_t pictureMargin = 0;
uint8_t* frameBuffer = nullptr;
size_t pictureStride = 0;
bool frameIsZero = false;
double ambientFactor = 0;
double lightFactor = 0;
