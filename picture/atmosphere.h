// The atmosphere: a thin blue glow on both sides of the limb, its width a
// small share of the radius, strongest at the limb and fading inward and
// outward, bright where the Sun is up at the limb and faint on the night
// side. Beyond it the picture (stars) is untouched. Four pixels a step
// with AVX2, the same operations as one by one.
#pragma once
#include "picture/picture.h"

/// Adds the glow to the picture drawn, the globe already on it; with
/// `fourAtATime` false one pixel at a time, as without AVX2.
void drawAtmosphere(const Picture& p, bool fourAtATime = true);
