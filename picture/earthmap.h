// The earth maps: equirectangular world maps, held turned by 180 degrees
// (first scan line at the South Pole, first column at 180 E) as mundo.pcx
// stores them. A PNG or JPEG map is read the way such maps are published
// (north up, 180 W at the left) and turned on reading.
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
#include <string>

struct EarthMap {
  uint8_t* pixels = nullptr;  // paletted: width x height; else red, green, blue
  uint32_t width = 0;
  uint32_t height = 0;
  bool trueColour = false;
  bool grey = false;  // paletted, each byte its own level: palette[i] is i, i, i
  uint32_t fileWidth = 0, fileHeight = 0;  // the file's size (it may be held smaller)
  uint8_t palette[256][3] = {};

  size_t bytes() const { return size_t{width} * height * (trueColour ? 3 : 1); }
  void release();
  /// Takes over `other`'s pixels (and leaves it empty).
  void take(EarthMap* other);
};

/// Decodes a PCX map from an open file. False (nothing kept) when the header
/// fails its checks, the map is under 2 x 2 pixels, or its memory cannot be
/// had. Data missing at the end of the file decodes as 0.
bool decodePcxMap(int fd, EarthMap* map);

/// Reads a PCX, PNG or JPEG map (told by its first bytes). False, with the
/// reason in *why and `map` as it was, when it cannot be read. With
/// `mostWidth` (the width the globe can show), a map wider is brought
/// down to that width as it is read, each pixel the average of the area
/// it stands for; 0 keeps every pixel.
/// `asGrey`: a grey PNG or JPEG held whole is kept as grey levels as it is
/// read (greyMap's map, without the colour one first).
bool readMapFile(const std::string& path, EarthMap* map, std::string* why, uint32_t mostWidth = 0,
                 bool asGrey = false);

/// The size a map of width x height is held at for `mostWidth`.
struct MapSize {
  uint32_t width, height;
};
MapSize keptSize(uint32_t width, uint32_t height, uint32_t mostWidth);

/// Brings the rows it is given, top row first (width x 3 bytes each), to
/// outWidth x outHeight pixels stored bottom row first, as maps are held:
/// each the average of the area it covers, parts of pixels counted by
/// their share. `scratch` is the caller's, 6 x outWidth floats (the
/// decoders free their memory themselves when the library jumps out).
class AreaAverage {
 public:
  AreaAverage(uint32_t width, uint32_t height, uint32_t outWidth, uint32_t outHeight, uint8_t* out, float* scratch);
  void add(const uint8_t* row);

 private:
  uint32_t width_, height_, outWidth_, outHeight_, rows_ = 0, done_ = 0;
  double across_, down_;  // the file's pixels per kept pixel
  uint8_t* out_;
  float *sum_, *row_;
};

/// Brings a map held whole to `size` (paletted ones become colour); false
/// when there is no memory for it (the map as it was).
bool reduceMap(EarthMap* map, MapSize size);

/// Turns a map into grey levels, each pixel the rounded mean of its red,
/// green and blue, held a byte each (a third of a colour map's memory);
/// false when there is no memory for it (the map as it was).
bool greyMap(EarthMap* map);

/// Makes *map the grey map of `levels` (takePages' memory, width x height,
/// held as maps are), which it then owns; the file's size is left to set.
void holdGreyLevels(EarthMap* map, uint8_t* levels, uint32_t width, uint32_t height);

/// Whether a map of `bytes` may be held: at most 1 GiB (a 21,600 x 10,800
/// colour map takes 700 MB) and half the machine's memory.
bool mapFitsInMemory(size_t bytes);
