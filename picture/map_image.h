// PNG and JPEG maps, decoded by libpng (the usual PNGs read whole by
// PlainPng) and libjpeg-turbo.
#pragma once
#include <cstdio>
#include <string>

#include "picture/earthmap.h"

/// Decodes the PNG or JPEG map of a stream (at the file's start; closed
/// here, null when none could be opened) into *map, turned as maps are
/// held. False, with the reason in *why, when the file is damaged or
/// truncated, the map is under 2 x 2 pixels or too big.
/// With `mostWidth`, brought down as readMapFile says, row by row; kept
/// grey with `asGrey` as readMapFile says.
bool decodePngMap(FILE* f, EarthMap* map, std::string* why, uint32_t mostWidth = 0, bool asGrey = false);
bool decodeJpegMap(FILE* f, EarthMap* map, std::string* why, uint32_t mostWidth = 0, bool asGrey = false);
