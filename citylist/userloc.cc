// userloc: writes the city list users.nfo from the built-in table and
// reports entries that share a position.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "platform/files.h"
#include "shared/bytes.h"
#include "shared/citylist.h"
#include "shared/options.h"

namespace {

const char kUsage[] =
    "Usage: userloc [--find NAME | --help | --version]\n"
    "\n"
    "Writes the city list users.nfo in the current directory from its built-in\n"
    "table of 291 places, for globe's city markers, and lists the places that\n"
    "share a map position. globe reads the list when it starts.\n"
    "\n"
    "  --find NAME  print the places whose name holds NAME (any case), with\n"
    "               the x and y to give globe's I key for your own city\n"
    "More in README.md of the source tree.\n";

bool holds(const char* name, const char* part) {
  for (; *name; ++name) {
    size_t k = 0;
    while (part[k] && tolower(static_cast<unsigned char>(name[k])) == tolower(static_cast<unsigned char>(part[k])))
      ++k;
    if (!part[k]) return true;
  }
  return !*part;
}

// The places whose name holds `part`: 0 when one was found, else 1.
int find(const char* part) {
  int found = 0;
  for (int k = 0; k < kCityEntries; ++k) {
    const CityPlace& p = cityPlaces[k];
    if (!holds(p.name, part)) continue;
    printf("%s: %d.%d %c, %d.%d %c: x %d, y %d\n", p.name, abs(p.latitude) / 10, abs(p.latitude) % 10,
           p.latitude < 0 ? 'S' : 'N', abs(p.longitude) / 10, abs(p.longitude) % 10, p.longitude < 0 ? 'W' : 'E',
           cityTable[2 * k], cityTable[2 * k + 1]);
    ++found;
  }
  if (!found) fprintf(stderr, "userloc: no place of the list is named like %s\n", part);
  return found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--find") == 0) return find(argv[2]);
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
