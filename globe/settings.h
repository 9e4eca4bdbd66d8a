// The user's settings and their file, GLOBE.CFG.
//
// GLOBE.CFG, 48 bytes, integers little-endian two's complement, no gaps:
//   0 version mark 0xFA      1 gmtOffset (4)     5 modeFlags (1)
//   6 paintStars (1)         7 cityDiameter (4) 11 angleDegrees (4)
//  15 refreshMinutes (4)    19 ambientLight (4) 23 starDensity (4)
//  27 globeMargin (4)       31 startupDelay (4) 35 starIntensity (1)
//  36 lightIntensity (1)    37 backgroundBlue, 38 backgroundRed,
//  39 backgroundGreen (1 each)                   40 homeCityX (4)
//  44 homeCityY (4)
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/settings.h"

constexpr size_t kSettingsFileSize = 48;
constexpr uint8_t kSettingsVersion = 0xFA;
constexpr const char kSettingsFileName[] = "GLOBE.CFG";

/// Packs s into the file's 48 bytes.
void packSettings(const Settings& s, uint8_t out[kSettingsFileSize]);
/// Takes the fields that the first size bytes (after the version mark) reach;
/// the rest of s stays. Then applies the load-time corrections.
void unpackSettings(const uint8_t* data, size_t size, Settings& s);

/// Fills *s from GLOBE.CFG; false (s as it was) when the file is missing
/// or foreign.
bool readSettingsFile(Settings* s);
/// Fills `settings` from GLOBE.CFG, or shows the notice screen and writes
/// the defaults when the file is missing or foreign.
void loadSettings();
/// Replaces GLOBE.CFG with `settings`; a failure leaves the old file.
void saveSettings();
/// Sets the default values of the settings that have one; the background
/// colour and the home city keep theirs.
void applyDefaults(Settings& s);
/// The notice screen of a missing or foreign GLOBE.CFG: applies the
/// defaults, saves them and waits for a key when there is a terminal.
void createDefaultSettings();

/// Puts the priority rule for the current idleMode in force.
void applyPriorityRule();
