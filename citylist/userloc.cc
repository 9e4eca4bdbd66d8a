// userloc: writes the city list users.nfo from the built-in table and
// reports entries that share a position.
#include <cstdio>
#include <cstring>

#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "platform/files.h"
#include "shared/bytes.h"
#include "shared/citylist.h"
#include "shared/options.h"

namespace {

const char kUsage[] =
    "Usage: userloc [--help | --version]\n"
    "\n"
    "Writes the city list users.nfo in the current directory from its built-in\n"
    "table of 291 places, for globe's city markers, and lists the places that\n"
    "share a map position. globe reads the list when it starts.\n"
    "More in README.md of the source tree.\n";

}  // namespace

int main(int argc, char** argv) {
  const int option = standardOptions(argc, argv, "userloc", kUsage);
  if (option >= 0) return option;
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
