// Any settings file of 0 to 64 bytes, loaded as globe loads it, then one
// image composed with those settings at a small screen size: every value
// must keep the work inside the frame and the map.
#include "fuzz/fuzz_common.h"
#include "picture/frame.h"
#include "picture/globe.h"
#include "picture/picture.h"
#include "globe/settings.h"
#include "shared/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 + 5) return 0;
  fuzzWorkingDirectory();
  static bool listWritten = false;
  if (!listWritten) {
    uint8_t list[] = {0, 4, 0, 2, 0xff, 7, 0xff, 3, 0x30, 0x75};
    FILE* f = fopen("users.nfo", "wb");
    fwrite(list, 1, sizeof list, f);
    fclose(f);
    listWritten = true;
  }
  // The first five bytes: screen size and the clock; the rest is the file.
  if (size < 5) return 0;
  Picture& p = fuzzPicture(1 + data[0] % 48, 1 + data[1] % 40);
  DATETIME now = {static_cast<uint8_t>(data[2] % 24), static_cast<uint8_t>(data[3] % 60), 0, 0,
                  static_cast<uint8_t>(1 + data[4] % 31), static_cast<uint8_t>(1 + data[4] % 12), 2026};
  data += 5;
  size -= 5;

  p.settings.cityDiameter = 1;
  if (size >= 1 && data[0] == kSettingsVersion) unpackSettings(data, size, p.settings);
  // Millions of stars are allowed but slow: keep each run short.
  p.settings.starDensity %= 5000;
  p.pictureMargin = marginFor(p, p.pictureWidth, p.pictureHeight);

  std::string why;
  if (!composeFrame(&p, now, &why)) abort();
  if (!(p.globeRotation >= 0 && p.globeRotation < 6.2832)) abort();
  return 0;
}
