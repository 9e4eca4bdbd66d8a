// The home city's label: the name of the listed place nearest to it and
// its local time, as "Zurich 21:34".
#pragma once
#include <cstdint>
#include <string>

#include "platform/system.h"

/// The label of the home city at (x, y) of users.nfo at `now` (Universal
/// Time); the name alone when the place's time zone cannot be read.
std::string homeLabelText(int32_t x, int32_t y, const DATETIME& now);
