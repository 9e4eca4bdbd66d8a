#include "picture/earthmap.h"

#include <fcntl.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "picture/png_file.h"
#include "platform/system.h"
#include "test_util.h"

namespace {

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
  EarthMap dayMap;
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

// Grey levels, as clouds are held: a byte a pixel, the rounded mean of
// its red, green and blue (from the palette for a paletted map).
TEST_F(EarthMapTest, AGreyMapHoldsEachPixelsRoundedMean) {
  const uint8_t colours[][3] = {{0, 0, 1}, {0, 1, 1}, {10, 20, 31}, {10, 20, 32}, {255, 255, 255}, {7, 7, 7}};
  const uint8_t means[] = {0, 1, 20, 21, 255, 7};
  for (const bool paletted : {false, true}) {
    EarthMap map;
    map.width = map.fileWidth = 3;
    map.height = map.fileHeight = 2;
    map.trueColour = !paletted;
    map.pixels = takePages(map.bytes());
    ASSERT_NE(map.pixels, nullptr);
    for (int k = 0; k < 6; ++k) {
      if (paletted) {
        map.pixels[k] = static_cast<uint8_t>(200 - k);
        memcpy(map.palette[200 - k], colours[k], 3);
      } else {
        memcpy(map.pixels + 3 * k, colours[k], 3);
      }
    }
    ASSERT_TRUE(greyMap(&map));
    EXPECT_TRUE(map.grey);
    EXPECT_FALSE(map.trueColour);
    EXPECT_EQ(map.bytes(), 6u);
    EXPECT_EQ(map.width, 3u);
    EXPECT_EQ(map.fileHeight, 2u);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(map.pixels[k], means[k]) << paletted << k;
      EXPECT_EQ(map.palette[means[k]][0], means[k]);  // each level its own grey
      EXPECT_EQ(map.palette[means[k]][2], means[k]);
    }
    map.release();
    EXPECT_FALSE(map.grey);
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

namespace {

// A 4 x 3 picture whose every pixel differs, as the frame holds it.
std::vector<uint8_t> distinctPixels() {
  std::vector<uint8_t> frame(4 * 3 * 3);
  for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(7 * k + 1);
  return frame;
}

// Widths about the sixteen pixels a step the turn takes from each end.
TEST_F(EarthMapTest, PngMapIsTurnedLikeThePcx) {
  for (const int width : {4, 31, 32, 33, 47, 64, 101}) {
    std::vector<uint8_t> frame(width * 3 * 3);  // rows bottom first, blue-green-red, every pixel its own
    for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(7 * k + 1 + 3 * (k >> 8));
    std::string why;
    ASSERT_TRUE(writePngFile({frame.data(), width, 3, "map.png"}, &why)) << why;
    EarthMap map;
    ASSERT_TRUE(readMapFile("map.png", &map, &why)) << why;
    ASSERT_EQ(map.width, static_cast<uint32_t>(width));
    ASSERT_EQ(map.height, 3u);
    EXPECT_TRUE(map.trueColour);
    // North up and 180 W at the left in the file: the map's first row is
    // the picture's bottom one, its first column the picture's right-hand one.
    int wrong = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < width; ++c) {
        const uint8_t* bgr = &frame[(r * width + (width - 1 - c)) * 3];
        const uint8_t* rgb = map.pixels + (r * width + c) * 3;
        wrong += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
      }
    EXPECT_EQ(wrong, 0) << width;
    map.release();
  }
}

// A map brought down as it is read: each pixel the average of the area it
// covers in the map read whole (a whole factor: the rounded average of its
// block), PNG row by row and a paletted PCX alike.
TEST_F(EarthMapTest, AMapIsBroughtDownByAveragingItsArea) {
  const auto size = [](uint32_t w, uint32_t h, uint32_t most) {
    const MapSize s = keptSize(w, h, most);
    return std::make_pair(s.width, s.height);
  };
  EXPECT_EQ(size(16384, 8192, 6597), std::make_pair(6597u, 3299u));
  EXPECT_EQ(size(2048, 1024, 3393), std::make_pair(2048u, 1024u));
  EXPECT_EQ(size(2000, 1000, 0), std::make_pair(2000u, 1000u));
  EXPECT_EQ(size(4000, 2, 10), std::make_pair(10u, 1u));  // never under one row
  struct Case {
    uint32_t width, height, most;
    int slack;  // what float sums may round otherwise
  };
  for (const Case& c : {Case{16, 8, 4, 0}, Case{18, 9, 4, 1}}) {
    std::vector<uint8_t> frame(c.width * c.height * 3);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i * 37) % 251);
    std::string why;
    ASSERT_TRUE(writePngFile({frame.data(), int(c.width), int(c.height), "map.png"}, &why)) << why;
    std::vector<uint8_t> pcx = pcxHeader(c.width - 1, c.height - 1, 1);
    for (size_t i = 0; i < size_t{c.width} * c.height; ++i) {
      const uint8_t v = static_cast<uint8_t>((i * 13) % 256);
      if (v >= 0xC0) pcx.push_back(0xC1);
      pcx.push_back(v);
    }
    pcx.push_back(12);
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 3; ++k) pcx.push_back(static_cast<uint8_t>((i * (k + 3)) % 256));
    writeBytes("map.pcx", pcx);
    for (const char* file : {"map.png", "map.pcx"}) {
      EarthMap whole, small;
      ASSERT_TRUE(readMapFile(file, &whole, &why)) << why;
      ASSERT_TRUE(readMapFile(file, &small, &why, c.most)) << why;
      const MapSize kept = keptSize(c.width, c.height, c.most);
      ASSERT_EQ(std::make_tuple(small.width, small.height, small.fileWidth, small.trueColour),
                std::make_tuple(kept.width, kept.height, c.width, true)) << file;
      // Both held bottom row first; the areas are counted from the file's
      // top left, which PNG is turned from and PCX is held as.
      const bool turned = std::string(file) == "map.png";
      const double across = double(c.width) / kept.width, down = double(c.height) / kept.height;
      const auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
      };
      for (uint32_t r = 0; r < kept.height; ++r)
        for (uint32_t col = 0; col < kept.width; ++col)
          for (int colour = 0; colour < 3; ++colour) {
            const uint32_t q = kept.height - 1 - r, o = turned ? kept.width - 1 - col : col;
            double sum = 0;
            for (uint32_t y = 0; y < c.height; ++y)
              for (uint32_t x = 0; x < c.width; ++x) {
                const size_t at = size_t{c.height - 1 - y} * c.width + (turned ? c.width - 1 - x : x);
                const uint8_t v = whole.trueColour ? whole.pixels[3 * at + colour] : whole.palette[whole.pixels[at]][colour];
                sum += v * overlap(x, x + 1, o * across, (o + 1) * across) * overlap(y, y + 1, q * down, (q + 1) * down);
              }
            const int expected = static_cast<int>(std::floor(sum / (across * down) + 0.5));
            EXPECT_NEAR(small.pixels[(r * kept.width + col) * 3 + colour], expected, c.slack)
                << file << " " << c.width << ": " << r << "," << col;
          }
      whole.release();
      small.release();
    }
  }
}

TEST_F(EarthMapTest, BadMapFilesAreNamedAndChangeNothing) {
  const std::vector<uint8_t> frame = distinctPixels();
  std::string why;
  ASSERT_TRUE(writePngFile({frame.data(), 4, 3, "good.png"}, &why));
  ASSERT_TRUE(writePngFile({frame.data(), 1, 1, "tiny.png"}, &why));
  std::ifstream in("good.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  writeBytes("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
  writeBytes("bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1});
  writeBytes("words.txt", {'h', 'e', 'l', 'l', 'o'});
  ASSERT_EQ(system("convert -size 4x2 xc:red -colorspace CMYK cmyk.jpg"), 0);  // ImageMagick
  mkdir("folder.png", 0755);
  mkfifo("pipe.jpg", 0644);  // nobody writes it: a reader that waited would hang here
  const struct {
    const char* file;
    const char* why;
  } cases[] = {
      {"cut.png", "cut.png: damaged or truncated PNG"},
      {"tiny.png", "tiny.png: the map is 1 x 1, under 2 x 2 pixels"},
      {"bad.jpg", "bad.jpg: damaged JPEG"},
      {"cmyk.jpg", "cmyk.jpg: a CMYK JPEG, which maps cannot be (save it as RGB)"},
      {"words.txt", "words.txt: not a PCX, PNG or JPEG picture"},
      {"missing.png", "missing.png: No such file or directory"},
      {"folder.png", "folder.png: not a regular file"},
      {"pipe.jpg", "pipe.jpg: not a regular file"},
  };
  EarthMap map;
  ASSERT_TRUE(readMapFile("good.png", &map, &why));
  const uint8_t* held = map.pixels;
  for (const auto& c : cases) {
    why.clear();
    EXPECT_FALSE(readMapFile(c.file, &map, &why)) << c.file;
    EXPECT_EQ(why.substr(0, strlen(c.why)), c.why);
    EXPECT_EQ(map.pixels, held);
    EXPECT_EQ(map.width, 4u);
  }
  map.release();
}

}  // namespace
