#include <set>
#include <sys/wait.h>

#include "citylist/city_table.h"
#include "citylist/duplicates.h"
#include "platform/files.h"
#include "test_util.h"

#ifndef USERLOC_BIN
#error "USERLOC_BIN must name the userloc binary"
#endif

namespace {

class UserlocTest : public InTempDir {
 protected:
  int run(std::string* out = nullptr) {
    std::string output = runCommand(std::string(USERLOC_BIN) + " 2>stderr.txt; echo $?");
    size_t cut = output.rfind('\n', output.size() - 2);
    if (out) *out = cut == std::string::npos ? "" : output.substr(0, cut + 1);
    return std::stoi(output.substr(cut == std::string::npos ? 0 : cut + 1));
  }
};

TEST_F(UserlocTest, WritesTheWholeListAndReportsNothing) {
  writeBytes("users.nfo", std::vector<uint8_t>(5000, 0x11));  // an older, longer list
  std::string out;
  EXPECT_EQ(run(&out), 0);
  EXPECT_EQ(out, "");
  std::vector<uint8_t> list = readBytes("users.nfo");
  ASSERT_EQ(list.size(), 1166u);
  EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 4),
            (std::vector<uint8_t>{0x2F, 0x04, 0x18, 0x03}));
  EXPECT_EQ(list[1164], 0x30);
  EXPECT_EQ(list[1165], 0x75);
  std::set<std::pair<int, int>> seen;
  for (int k = 0; k < kCityEntries; ++k) {
    int x = static_cast<int16_t>(list[4 * k] | list[4 * k + 1] << 8);
    int y = static_cast<int16_t>(list[4 * k + 2] | list[4 * k + 3] << 8);
    EXPECT_GE(x, 261);
    EXPECT_LE(x, 1935);
    EXPECT_GE(y, 286);
    EXPECT_LE(y, 878);
    EXPECT_TRUE(seen.insert({x, y}).second) << "entry " << k << " repeats " << x << "," << y;
  }
  const int fixed[][3] = {{0, 1071, 792}, {1, 1847, 303}, {2, 591, 712},
                          {3, 1020, 733}, {4, 1047, 723}, {290, 1081, 797}};
  for (const auto& f : fixed) {
    EXPECT_EQ(cityTable[2 * f[0]], f[1]);
    EXPECT_EQ(cityTable[2 * f[0] + 1], f[2]);
  }
}

TEST_F(UserlocTest, ListHeldByAReaderIsLeftAloneWithAMessage) {
  writeBytes("users.nfo", {1, 2, 3, 4});
  {
    SharedFile reader("users.nfo");
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(run(), 1);
  }
  EXPECT_EQ(readBytes("users.nfo"), (std::vector<uint8_t>{1, 2, 3, 4}));
  std::vector<uint8_t> err = readBytes("stderr.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "userloc: cannot write users.nfo (in use by globe, or the directory is not writable)\n");
  EXPECT_EQ(runCommand("ls"), "stderr.txt\nusers.nfo\n");  // no temporary left behind
}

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
