// userloc: writes the city list users.nfo from the built-in table and
// reports entries that share a position.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "platform/files.h"
#include "platform/install.h"
#include "shared/bytes.h"
#include "shared/citylist.h"
#include "shared/options.h"

namespace {

const char kUsage[] =
    "Usage: userloc [--hold | --find NAME | --find LATITUDE,LONGITUDE | --help |\n"
    "               --version]\n"
    "\n"
    "Writes the city list users.nfo in the current directory (installed, started\n"
    "where there is no mundo.pcx: in globe's per-user directory) from its built-in\n"
    "table of 291 places, for globe's city markers, and lists the places that\n"
    "share a map position. globe reads the list when it starts.\n"
    "\n"
    "  --hold       say what was written where, then wait for Enter (for\n"
    "               launchers, whose terminal window closes when userloc ends)\n"
    "  --find NAME  print the places whose name holds NAME (any case, accents\n"
    "               and underscores aside), with the x and y to give globe's I\n"
    "               key for your own city\n"
    "  --find 40.7N,74.0W\n"
    "               print the x and y of a latitude and longitude (N/S, E/W,\n"
    "               or signed degrees: 40.7,-74.0) and the nearest listed place\n";

// A name as it is compared: lower case, Latin letters without their
// accents (UTF-8), an underscore as a blank.
std::string folded(const char* text) {
  // U+00C0 to U+00FF (UTF-8: 0xC3 then 0x80 to 0xBF) by their base letter;
  // '_': a sign, not a letter, kept as it is.
  static const char base[] = "aaaaaaaceeeeiiiidnooooo_ouuuuy_saaaaaaaceeeeiiiidnooooo_ouuuuy_y";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (p[0] == 0xC3 && p[1] >= 0x80 && p[1] <= 0xBF && base[p[1] - 0x80] != '_') {
      out += base[p[1] - 0x80];
      ++p;
    } else {
      out += *p == '_' ? ' ' : static_cast<char>(std::tolower(*p));
    }
  }
  return out;
}

void printPlace(const CityPlace& p, int k) {
  printf("%s: %d.%d %c, %d.%d %c: x %d, y %d\n", p.name, abs(p.latitude) / 10, abs(p.latitude) % 10,
         p.latitude < 0 ? 'S' : 'N', abs(p.longitude) / 10, abs(p.longitude) % 10, p.longitude < 0 ? 'W' : 'E',
         cityTable[2 * k], cityTable[2 * k + 1]);
}

// One coordinate in tenths of a degree: "40.7N", "74W", "-74.0"; the
// letters say the sign (positive / negative).
bool coordinate(std::string text, char positive, char negative, int most, int* tenths) {
  text.erase(0, text.find_first_not_of(' '));
  if (text.empty()) return false;
  // A plain decimal: an optional sign, digits, an optional point and digits
  // (no exponent, hexadecimal, "inf" or "nan", which strtod would take).
  const size_t digits = text.find_first_not_of("0123456789.", text[0] == '-' || text[0] == '+' ? 1 : 0);
  const std::string number = text.substr(0, digits);
  if (number.find_first_of("0123456789") == std::string::npos || number.find('.') != number.rfind('.')) return false;
  char* end = nullptr;
  double value = strtod(number.c_str(), &end);
  if (*end) return false;
  std::string rest = text.substr(number.size());
  while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (rest.size() == 1 && std::toupper(static_cast<unsigned char>(rest[0])) == negative && value >= 0) value = -value;
  else if (!rest.empty() && !(rest.size() == 1 && std::toupper(static_cast<unsigned char>(rest[0])) == positive && value >= 0))
    return false;
  if (!(value >= -most && value <= most)) return false;
  *tenths = static_cast<int>(std::lround(value * 10));
  return true;
}

// "LATITUDE,LONGITUDE": the entry the formula gives, and the nearest place.
bool findPosition(const char* text) {
  const std::string s(text);
  const size_t comma = s.find(',');
  int latitude, longitude;
  if (comma == std::string::npos || !coordinate(s.substr(0, comma), 'N', 'S', 90, &latitude) ||
      !coordinate(s.substr(comma + 1), 'E', 'W', 180, &longitude))
    return false;
  // The map's columns 0 to 2047 wrap round: 180 E is 180 W's column 0,
  // as the I key takes it.
  const int x = (longitude + 1800) * 2048 / 3600 % 2048, y = (latitude + 900) * 1023 / 1800;
  printf("%d.%d %c, %d.%d %c: x %d, y %d\n", abs(latitude) / 10, abs(latitude) % 10, latitude < 0 ? 'S' : 'N',
         abs(longitude) / 10, abs(longitude) % 10, longitude < 0 ? 'W' : 'E', x, y);
  printf("nearest listed place: ");
  const CityPlace& nearest = nearestPlace(latitude, longitude);
  printPlace(nearest, static_cast<int>(&nearest - cityPlaces));
  return true;
}

// The places whose name holds `part`, or the position it gives: 0 when one
// was found, else 1.
int find(const char* part) {
  if (findPosition(part)) return 0;
  const std::string wanted = folded(part);
  int found = 0;
  for (int k = 0; k < kCityEntries; ++k) {
    if (folded(cityPlaces[k].name).find(wanted) == std::string::npos) continue;
    printPlace(cityPlaces[k], k);
    ++found;
  }
  if (!found) fprintf(stderr, "userloc: no place of the list is named like %s\n", part);
  return found ? 0 : 1;
}

// --hold (the launcher's): says what was written where, then waits for
// Enter before its terminal window closes.
int held(int status) {
  if (status == 0)
    printf("userloc: the city list (291 places) is written to %s/%s; globe reads it when it starts.\n",
           currentDirectory().c_str(), kCityListFile);
  fputs("Press Enter to close.", stdout);
  fflush(stdout);
  for (int c = getchar(); c != '\n' && c != EOF;) c = getchar();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--find") == 0) return find(argv[2]);
  const bool hold = argc == 2 && strcmp(argv[1], "--hold") == 0;
  const int option = hold ? -1 : standardOptions(argc, argv, "userloc", kUsage, installedDocDir());
  if (option >= 0) return option;
  // Installed, it writes where globe reads: the run directory it is started
  // in, else the per-user directory (never a stray list elsewhere).
  std::string why;
  if (!enterUserDirectory("mundo.pcx", &why)) {
    fprintf(stderr, "userloc: %s\n", why.c_str());
    return hold ? held(1) : 1;
  }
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
    return hold ? held(1) : 1;
  }
  return hold ? held(0) : 0;
}
