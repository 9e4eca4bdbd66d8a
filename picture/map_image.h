// PNG and JPEG maps, decoded by libpng and libjpeg-turbo.
#pragma once
#include <string>

#include "picture/earthmap.h"

/// Decodes the PNG or JPEG map of an open file (at its start) into *map,
/// turned as maps are held. False, with the reason in *why, when the file is
/// damaged or truncated, the map is under 2 x 2 pixels or too big.
bool decodePngMap(int fd, EarthMap* map, std::string* why);
bool decodeJpegMap(int fd, EarthMap* map, std::string* why);
