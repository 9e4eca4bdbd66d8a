// The earth map, mundo.pcx: an equirectangular world map turned by 180
// degrees (first scan line at the South Pole, first column at 180 E).
//
// PCX header, the fields read (little-endian):
//   0 manufacturer, must be 10      2 encoding, must be 1 (RLE)
//   3 bits per pixel per plane, 8   8 Xmax (u16): width = Xmax + 1
//  10 Ymax (u16): height = Ymax + 1 64 reserved, must be 0
//  65 planes: 1 = palette indices, anything else = red, green, blue planes
// Data from offset 128, plane lines of exactly `width` bytes (bytes-per-line
// is not read). A byte b >= 192 repeats the next byte b - 192 times, within
// the plane line; any other byte is a pixel. A paletted map is followed by
// one marker byte (skipped) and 768 palette bytes, red-green-blue.
#pragma once
#include <cstdint>

extern uint8_t* earthMap;     // paletted: width x height; else 3 bytes a pixel
extern uint32_t mapWidth;
extern uint32_t mapHeight;
extern uint8_t mapIsTrueColour;
extern uint8_t earthPalette[256][3];

/// Decodes the map from an open file. False (nothing kept) when the header
/// fails its checks, the map is under 2 x 2 pixels, or its memory cannot be
/// had. Data missing at the end of the file decodes as 0.
bool decodeEarthMap(int fd);

/// Loads mundo.pcx from the current directory; on failure ends globe with
/// "Error while loading earth map".
void loadEarthMap();

void freeEarthMap();
