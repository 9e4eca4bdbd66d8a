/*
 * Writes a finished picture as a header and its rows through a ReplacingFile, in one call when the
 * rows already carry the file's padding and in gathered chunks otherwise, with commit() as the
 * last step.
 */
#include "picture/bitmap.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "picture/canvas.h"

bool writeImageFile(const DesktopPicture& picture) {
  uint8_t header[kBitmapHeaderSize];
  bitmapHeader(picture.width, picture.height, header);
  ReplacingFile file;
  if (!file.open(picture.path)) fatalError("Error opening output file");
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  // Rounded up to a multiple of 4: a row of 5 pixels takes 15 bytes and is padded to 16.
  const size_t padded = (rowBytes + 3) & ~size_t{3};
  bool ok;
  if (picture.rowBytes() == padded) {
    ok = file.write(header, sizeof header, picture.rows, padded * picture.height);
  } else {
    // Rows gathered with their padding, about 1 MiB a write.
    ok = file.write(header, sizeof header, nullptr, 0);
    std::vector<uint8_t> chunk;
    chunk.reserve((1 << 20) + padded);
    for (int32_t y = 0; y < picture.height && ok && !quitRequested; ++y) {
      const uint8_t* row = picture.rows + picture.rowBytes() * y;
      chunk.insert(chunk.end(), row, row + rowBytes);
      chunk.insert(chunk.end(), padded - rowBytes, 0);
      if (chunk.size() >= (1 << 20) || y == picture.height - 1) {
        ok = file.write(chunk.data(), chunk.size());
        chunk.clear();
      }
    }
  }
  // Tested before commit(), since a stop ends the loop above early, with fewer rows written than
  // the header declares.
  if (quitRequested) return false;  // the file is thrown away
  if (!ok || !file.commit()) {
    file.abandon();  // no temporary file outlives the exit
    fatalError("Error writing output file");
  }
  return true;
}
