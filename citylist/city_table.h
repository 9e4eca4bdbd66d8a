// userloc's built-in city list, laid out exactly as users.nfo: x and y of
// each of the 291 entries, then the end mark.
#pragma once
#include <cstdint>

constexpr int kCityEntries = 291;
constexpr int kCityTableValues = 2 * kCityEntries + 1;

extern const int16_t cityTable[kCityTableValues];
