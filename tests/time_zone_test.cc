#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include "picture/home_label.h"

namespace {

// The system's tz database against what `date` says of the same moments:
// summer and winter, half hours, a half-hour change.
TEST(TimeZoneTest, OffsetsAsTheDatabaseHasThem) {
  const int64_t january = 1768478400, july = 1782907200;  // 2026-01-15 and 2026-07-01, 12:00 UT
  const struct {
    const char* zone;
    int64_t utc;
    int32_t offset;
  } cases[] = {
      {"Europe/Zurich", january, 3600},        {"Europe/Zurich", july, 7200},
      {"America/New_York", january, -18000},   {"America/New_York", july, -14400},
      {"Asia/Kolkata", july, 19800},           {"Australia/Lord_Howe", january, 39600},
      {"Australia/Lord_Howe", july, 37800},    {"America/St_Johns", january, -12600},
  };
  for (const auto& c : cases) {
    int32_t offset = 0;
    ASSERT_TRUE(utcOffsetAt(c.zone, c.utc, &offset)) << c.zone;
    EXPECT_EQ(offset, c.offset) << c.zone << " " << c.utc;
  }
  int32_t offset;
  for (const char* refused : {"../../etc/passwd", "/etc/passwd", "Nowhere/City", ""})
    EXPECT_FALSE(utcOffsetAt(refused, july, &offset)) << refused;
}

// A place's zone: by its name where the database names a zone for it, else
// the zone whose principal city is nearest.
TEST(TimeZoneTest, APlacesZone) {
  EXPECT_EQ(timeZoneOf("Zurich", 47.4, 8.5), "Europe/Zurich");
  EXPECT_EQ(timeZoneOf("Buenos Aires", -34.6, -58.4), "America/Argentina/Buenos_Aires");
  EXPECT_EQ(timeZoneOf("given 3", 39.1, -0.6), "Europe/Madrid");
  EXPECT_EQ(timeZoneOf("", 35.7, 139.7), "Asia/Tokyo");
}

// The home city's label: the nearest listed place and its local time.
TEST(TimeZoneTest, TheHomeCitysLabel) {
  const DATETIME summer = {18, 0, 0, 0, 21, 6, 2026}, winter = {23, 30, 0, 0, 15, 1, 2026};
  EXPECT_EQ(homeLabelText(1072, 780, summer), "Zurich 20:00");
  EXPECT_EQ(homeLabelText(1072, 780, winter), "Zurich 00:30");  // the next day there
  EXPECT_EQ(homeLabelText(1071 + 2048, 781, summer), "Zurich 20:00");  // the columns wrap round
}

}  // namespace
