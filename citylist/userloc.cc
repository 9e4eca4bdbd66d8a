// userloc: writes the city list users.nfo from the built-in table and
// reports entries that share a position.
#include <cstdio>
#include <cstring>

#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "platform/files.h"
#include "shared/bytes.h"
#include "shared/citylist.h"

int main() {
  int16_t copy[kCityTableValues];
  memcpy(copy, cityTable, sizeof copy);
  uint8_t bytes[sizeof copy];
  for (int k = 0; k < kCityTableValues; ++k) put_u16le(bytes + 2 * k, static_cast<uint16_t>(copy[k]));

  // Replaced whole, under the exclusive lock: globe never reads half a list.
  ReplacingFile list;
  bool written = list.open(kCityListFile) && list.write(bytes, sizeof bytes) && list.commit();

  fputs(duplicateReport(copy, kCityEntries).c_str(), stdout);
  if (!written) {
    fprintf(stderr, "userloc: cannot write %s (in use by globe, or the directory is not writable)\n",
            kCityListFile);
    return 1;
  }
  return 0;
}
