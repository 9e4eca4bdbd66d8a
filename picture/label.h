// Text on the picture: a name beside its place, drawn with FreeType from a
// font fontconfig finds, white with a dark outline so that it reads on
// light and dark ground.
#pragma once
#include <cstdint>
#include <string>

#include "picture/picture.h"

/// Whether a font for labels can be had; false with the reason in *why.
/// The font is found once and kept.
bool labelFontReady(std::string* why);

/// Draws `text` (UTF-8) beside the marker whose corner is at (column, row)
/// of the picture and whose side is `size`: to its right, or to its left
/// where the right has no room, its middle at the marker's; clipped at the
/// picture. Nothing when no font can be had.
void drawLabel(const Picture& picture, const std::string& text, int64_t column, int64_t row, int64_t size);
