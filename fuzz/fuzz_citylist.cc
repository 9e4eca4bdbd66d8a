// Any users.nfo (no end mark, huge values, odd length) with any marker size
// and home city, drawn on a small frame.
#include <cstdio>

#include "fuzz/fuzz_common.h"
#include "picture/backdrop.h"
#include "picture/globe.h"
#include "shared/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  fuzzWorkingDirectory();
  Picture& p = fuzzPicture(1 + data[0] % 64, 1 + data[1] % 48);
  p.settings.cityDiameter = static_cast<int8_t>(data[2]) % 24;
  if (p.settings.cityDiameter == 0) p.settings.cityDiameter = 1;
  p.settings.globeMargin = p.pictureMargin = static_cast<int8_t>(data[3]);
  p.settings.homeCityX = static_cast<int32_t>(get_u16le(data + 4) | get_u16le(data + 6) << 16);
  p.settings.homeCityY = static_cast<int32_t>(get_u16le(data + 8) | get_u16le(data + 10) << 16);
  p.settings.modeFlags = data[2] & 1;
  FILE* f = fopen("users.nfo", "wb");
  fwrite(data + 12, 1, size - 12, f);
  fclose(f);
  computeSunGeometryAt(&p, DATETIME{static_cast<uint8_t>(data[3] % 24), 0, 0, 0, 1, 6, 2026});
  if (!drawCityMarkers(p)) abort();
  return 0;
}
