// Everything in an image that is not the shaded globe: the background fill,
// the star field and the city markers.
#pragma once

/// Paints every frame pixel in the background colour.
void fillBackground();
