/*
 * Compares each entry with every later one, so three entries sharing a position give three lines.
 */
#include "citylist/duplicates.h"

#include <cstdio>

std::string duplicateReport(const int16_t* values, int entries) {
  std::string report;
  for (int a = 0; a < entries - 1; ++a) {
    for (int b = a + 1; b < entries; ++b) {
      if (values[2 * a] != values[2 * b] || values[2 * a + 1] != values[2 * b + 1]) continue;
      // The longest line needs 63 bytes with its terminator, given 32-bit int.
      char line[80];
      snprintf(line, sizeof line, "Coincidencia entre %d y %d en %d,%d\n", 2 * a, 2 * b,
               values[2 * a], values[2 * a + 1]);
      report += line;
    }
  }
  return report;
}
