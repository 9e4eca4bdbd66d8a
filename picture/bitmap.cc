/*
 * Stores a picture as a bitmap: the header, then rows padded to four bytes, sent in one write or
 * regrouped into chunks. The commit comes only after the writes succeeded and no stop was seen.
 */
#include "picture/bitmap.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"

ImageWrite writeImageFile(const DesktopPicture& picture, const std::atomic<uint8_t>* stop) {
  const auto stopped = [&] { return stop && *stop; };
  uint8_t header[kBitmapHeaderSize];
  bitmapHeader(picture.width, picture.height, header);
  ReplacingFile file;
  if (!file.open(picture.path)) return ImageWrite::kCannotOpen;
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  // Rounded up to a multiple of four: a width of 5 gives 15 bytes, padded to 16.
  const size_t padded = (rowBytes + 3) & ~size_t{3};
  bool ok;
  if (picture.rowBytes() == padded) {
    ok = file.write(header, sizeof header, picture.rows, padded * picture.height);
  } else {
    // Rows gathered with their padding, about 1 MiB a write.
    ok = file.write(header, sizeof header, nullptr, 0);
    std::vector<uint8_t> chunk;
    // A chunk is emptied once it reaches 1 MiB, so it stays below that plus one padded row and
    // never reallocates.
    chunk.reserve((1 << 20) + padded);
    for (int32_t y = 0; y < picture.height && ok && !stopped(); ++y) {
      const uint8_t* row = picture.rows + picture.rowBytes() * y;
      chunk.insert(chunk.end(), row, row + rowBytes);
      chunk.insert(chunk.end(), padded - rowBytes, 0);
      // The last row flushes whatever is left, however small.
      if (chunk.size() >= (1 << 20) || y == picture.height - 1) {
        ok = file.write(chunk.data(), chunk.size());
        chunk.clear();
      }
    }
  }
  // Tested before `ok`, so a stop outranks a failed write, and one set after the last row still
  // prevents the commit.
  if (stopped()) return ImageWrite::kStopped;  // the file is thrown away
  if (!ok || !file.commit()) {
    file.abandon();  // no temporary file outlives the exit
    return ImageWrite::kCannotWrite;
  }
  return ImageWrite::kWritten;
}

const char* imageWriteError(ImageWrite result) {
  switch (result) {
    case ImageWrite::kCannotOpen:
      return "Error opening output file";
    case ImageWrite::kCannotWrite:
      return "Error writing output file";
    default:
      return "";
  }
}
