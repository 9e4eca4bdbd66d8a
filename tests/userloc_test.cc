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
