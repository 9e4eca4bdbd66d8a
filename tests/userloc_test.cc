#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "test_util.h"

namespace {

TEST(DuplicateReportTest, PairsAndTriplesInLoopOrder) {
  struct Case {
    const char* what;
    std::vector<int16_t> values;
    std::string report;
  } cases[] = {
      {"entries 3 and 7 share (500, 600)",
       {1, 1, 2, 2, 3, 3, 500, 600, 5, 5, 6, 6, 7, 7, 500, 600, 9, 9},
       "Coincidencia entre 6 y 14 en 500,600\n"},
      {"a triple",
       {-4, 8, 0, 0, -4, 8, 1, 1, -4, 8},
       "Coincidencia entre 0 y 4 en -4,8\nCoincidencia entre 0 y 8 en -4,8\n"
       "Coincidencia entre 4 y 8 en -4,8\n"},
      {"equal x or equal y alone", {5, 1, 5, 2, 6, 2}, ""},
      {"nothing to compare", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(duplicateReport(c.values.data(), static_cast<int>(c.values.size() / 2)), c.report)
        << c.what;
  EXPECT_EQ(duplicateReport(cityTable, kCityEntries), "");
}

}  // namespace

namespace {

// Every place's coordinates, put through the README's formula for the I key
// (x = (longitude + 180) x 2048 / 360, y = (latitude + 90) x 1023 / 180,
// fractions dropped), give the list's own entry.
TEST(CityTableTest, EveryPlaceByTheReadmesFormula) {
  for (int k = 0; k < kCityEntries; ++k) {
    const double longitude = cityPlaces[k].longitude / 10.0, latitude = cityPlaces[k].latitude / 10.0;
    // In tenths, in whole numbers: the same values without rounding error.
    const int x = (cityPlaces[k].longitude + 1800) * 2048 / 3600, y = (cityPlaces[k].latitude + 900) * 1023 / 1800;
    EXPECT_EQ(x, cityTable[2 * k]) << cityPlaces[k].name << " " << longitude;
    EXPECT_EQ(y, cityTable[2 * k + 1]) << cityPlaces[k].name << " " << latitude;
    EXPECT_NE(cityPlaces[k].name[0], '\0') << k;
  }
}

}  // namespace
