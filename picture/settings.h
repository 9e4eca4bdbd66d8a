// The settings a picture is drawn with, as GLOBE.CFG keeps them.
#pragma once
#include <cstdint>

// One bit each, so that they combine in a single byte: staticSun with saveOnExit is 0x05.
constexpr uint8_t staticSun = 0x01;
constexpr uint8_t idleMode = 0x02;
constexpr uint8_t saveOnExit = 0x04;

// Each field has a zero initializer, so a plain Settings holds zeros and not indeterminate values.
struct Settings {
  int32_t gmtOffset = 0;
  uint8_t modeFlags = 0;
  uint8_t paintStars = 0;
  int32_t cityDiameter = 0;
  int32_t angleDegrees = 0;
  int32_t refreshMinutes = 0;
  int32_t ambientLight = 0;
  int32_t starDensity = 0;
  int32_t globeMargin = 0;
  int32_t startupDelay = 0;
  uint8_t starIntensity = 0;
  uint8_t lightIntensity = 0;
  uint8_t backgroundBlue = 0;
  uint8_t backgroundRed = 0;
  uint8_t backgroundGreen = 0;
  int32_t homeCityX = 0;
  int32_t homeCityY = 0;
};
