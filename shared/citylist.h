// The city list, users.nfo: signed 16-bit little-endian (x, y) pairs on a
// 2048 x 1024 map grid (x 0 = 180 W growing eastward, 1024 = Greenwich;
// y 0 = South Pole, 1023 = North Pole), closed by the single value 30000 in
// the place of an x. No header, no count: n cities make 4n + 2 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "shared/bytes.h"

constexpr int32_t kCityListEnd = 30000;
constexpr const char kCityListFile[] = "users.nfo";

/// Longest list read: thousands of times the 291 places of the shipped one.
constexpr size_t kCityListMaxBytes = size_t{1} << 20;

/// Reads the values of an open list in file order, 10,000 at a time, up to
/// kCityListMaxBytes.
class CityListReader {
 public:
  explicit CityListReader(int fd) : fd_(fd) {}

  /// The next value, sign-extended; false at the end of the file (a lone
  /// last byte counts as the end).
  bool next(int32_t& value) {
    if (pos_ + 2 > end_) {
      if (total_ >= kCityListMaxBytes) return false;
      end_ = readFully(fd_, buffer_ + 0, sizeof buffer_);
      total_ += end_;
      pos_ = 0;
      if (end_ < 2) return false;
    }
    value = get_s16le(buffer_ + pos_);
    pos_ += 2;
    return true;
  }

 private:
  int fd_;
  uint8_t buffer_[20000];
  size_t pos_ = 0, end_ = 0, total_ = 0;
};
