#include "picture/bitmap.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "picture/canvas.h"

bool writeImageFile(const uint8_t* pixels, int32_t width, int32_t height, const std::string& path) {
  uint8_t header[kBitmapHeaderSize];
  bitmapHeader(width, height, header);
  ReplacingFile file;
  if (!file.open(path)) fatalError("Error opening output file");
  bool ok = file.write(header, sizeof header);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const size_t pad = (4 - rowBytes % 4) % 4;
  // Writes of about 1 MiB (padded rows gathered first); a stop between two
  // of them abandons the file.
  if (pad == 0) {
    const size_t total = rowBytes * height;
    for (size_t done = 0; done < total && ok && !quitRequested;) {
      const size_t n = std::min(total - done, size_t{1} << 20);
      ok = file.write(pixels + done, n);
      done += n;
    }
  } else {
    std::vector<uint8_t> chunk;
    chunk.reserve((1 << 20) + rowBytes + pad);
    for (int32_t y = 0; y < height && ok && !quitRequested; ++y) {
      const uint8_t* row = pixels + rowBytes * y;
      chunk.insert(chunk.end(), row, row + rowBytes);
      chunk.insert(chunk.end(), pad, 0);
      if (chunk.size() >= (1 << 20) || y == height - 1) {
        ok = file.write(chunk.data(), chunk.size());
        chunk.clear();
      }
    }
  }
  if (quitRequested) return false;  // the file is thrown away
  if (!ok || !file.commit()) {
    file.abandon();  // no temporary file outlives the exit
    fatalError("Error writing output file");
  }
  return true;
}
