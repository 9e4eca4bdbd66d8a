#include "picture/earthmap.h"

#include <fcntl.h>

#include "test_util.h"

namespace {

std::vector<uint8_t> pcxHeader(uint16_t xmax, uint16_t ymax, uint8_t planes) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  h[4] = 7;  // Xmin and Ymin are not subtracted
  h[8] = xmax & 0xff;
  h[9] = xmax >> 8;
  h[10] = ymax & 0xff;
  h[11] = ymax >> 8;
  h[65] = planes;
  return h;
}

class EarthMapTest : public InTempDir {
 protected:
  bool decode(const std::vector<uint8_t>& file) {
    writeBytes("map.pcx", file);
    int fd = open("map.pcx", O_RDONLY);
    bool ok = decodePcxMap(fd, &dayMap);
    close(fd);
    return ok;
  }
  std::vector<uint8_t> pixels() const {
    return std::vector<uint8_t>(dayMap.pixels, dayMap.pixels + dayMap.width * dayMap.height * (dayMap.trueColour ? 3 : 1));
  }
  void TearDown() override {
    dayMap.release();
    InTempDir::TearDown();
  }
};

TEST_F(EarthMapTest, RunLengthCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;   // encoded data of a 4 x 2 paletted map
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"literals, 191 is a pixel", {1, 2, 191, 4, 5, 6, 7, 8}, {1, 2, 191, 4, 5, 6, 7, 8}},
      {"run of 0 stores nothing", {0xC0, 9, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"run of 1", {0xC1, 255, 2, 3, 4, 5, 6, 7, 8}, {255, 2, 3, 4, 5, 6, 7, 8}},
      {"run cut at the line end", {1, 0xCA, 9, 0xC4, 3}, {1, 9, 9, 9, 3, 3, 3, 3}},
      {"run of 63 fills the line", {0xFF, 7, 0xFF, 8}, {7, 7, 7, 7, 8, 8, 8, 8}},
      {"truncated data is 0", {1, 2}, {1, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = pcxHeader(3, 1, 1);
    file.insert(file.end(), c.data.begin(), c.data.end());
    ASSERT_TRUE(decode(file)) << c.what;
    EXPECT_EQ(dayMap.width, 4u);
    EXPECT_EQ(dayMap.height, 2u);
    EXPECT_FALSE(dayMap.trueColour);
    EXPECT_EQ(pixels(), c.pixels) << c.what;
  }
}

TEST_F(EarthMapTest, PaletteFollowsAnyMarkerByte) {
  std::vector<uint8_t> file = pcxHeader(1, 1, 1);
  file.insert(file.end(), {0, 1, 2, 3, 0x55});  // pixels, then a marker that is not 12
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i % 251));
  ASSERT_TRUE(decode(file));
  EXPECT_EQ(dayMap.palette[0][0], 0);
  EXPECT_EQ(dayMap.palette[0][2], 2);
  EXPECT_EQ(dayMap.palette[255][2], 767 % 251);
}

TEST_F(EarthMapTest, ThreePlanesInterleaveRedGreenBlue) {
  for (uint8_t planes : {3, 2, 4}) {
    std::vector<uint8_t> file = pcxHeader(1, 1, planes);
    file.insert(file.end(), {1, 2, 10, 20, 100, 101, 3, 4, 30, 40, 0xC2, 5});
    ASSERT_TRUE(decode(file));
    EXPECT_TRUE(dayMap.trueColour);
    EXPECT_EQ(pixels(), (std::vector<uint8_t>{1, 10, 100, 2, 20, 101, 3, 30, 5, 4, 40, 5}));
  }
}

TEST_F(EarthMapTest, BadHeadersAreRefused) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } cases[] = {{"manufacturer", 0, 11}, {"encoding", 2, 0}, {"bits", 3, 4},
               {"reserved", 64, 1},     {"1 pixel wide", 8, 0}, {"1 pixel high", 10, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = pcxHeader(3, 3, 3);
    file[c.offset] = c.value;
    file.resize(file.size() + 100, 1);
    EXPECT_FALSE(decode(file)) << c.what;
  }
  EXPECT_FALSE(decode({}));
  // 65,536 x 65,536 is more memory than a map may take, in either kind.
  EXPECT_FALSE(decode(pcxHeader(65535, 65535, 3)));
  EXPECT_FALSE(decode(pcxHeader(65535, 65535, 1)));
  EXPECT_TRUE(decode(pcxHeader(16383, 16383, 3)));  // 768 MiB: taken, the rest is 0
  EXPECT_EQ(dayMap.pixels[3 * (16384ul * 16384 - 1)], 0);
}

}  // namespace
