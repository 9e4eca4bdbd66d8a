// The usual PNG maps read whole, and fast: 8 bits a channel, grey, grey and
// alpha, colour or colour and alpha, not interlaced. The image data is
// inflated by libdeflate in one call and the rows' filters are undone
// fifteen rows at a time, in a wave with the row above them (AVX2). Any
// other kind, a map to be brought down as it is read, and any file with a
// fault are left to libpng, which reads them row by row and tells what is
// wrong.
#pragma once
#include <cstddef>
#include <cstdint>

/// A PNG's rows with their filters undone, top row first: `channels`
/// bytes a pixel. The memory is its own.
class PlainPng {
 public:
  PlainPng() = default;
  ~PlainPng();
  PlainPng(const PlainPng&) = delete;
  PlainPng& operator=(const PlainPng&) = delete;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  int channels() const { return channels_; }
  uint8_t* row(uint32_t r) const { return data_ + r * (size_t{width_} * channels_ + 1) + 1; }
  /// Its memory (takePages' of bytes()), which release() gives the caller.
  uint8_t* data() const { return data_; }
  size_t bytes() const { return bytes_; }
  uint8_t* release() {
    uint8_t* data = data_;
    data_ = nullptr;
    return data;
  }

  /// Reads the PNG file open as `fd` when it is of the kinds above and
  /// its map is held at its own size for `mostWidth` (as keptSize says);
  /// false for any other, and when memory is short.
  bool read(int fd, uint32_t mostWidth);

 private:
  uint8_t* data_ = nullptr;  // each row its filter type, then its bytes
  size_t bytes_ = 0;
  uint32_t width_ = 0, height_ = 0;
  int channels_ = 0;
};
