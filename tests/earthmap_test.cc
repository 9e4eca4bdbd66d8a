/*
 * Checks that PCX, PNG and JPEG pictures come out as the expected EarthMap pixels, and that bad
 * files are refused with a reason. The PCX decoder tests go through the fixture's decode(), which
 * writes bytes to a file, decodes them into the shared dayMap and leaves pixels() to copy the
 * result out. Large PCX input is compared with plainPcx, a slow reader of one byte at a time. The
 * PNG and JPEG tests write or convert pictures, read them with PlainPng or readMapFile, and
 * compare the map with the source turned by 180 degrees. Maps made locally in a test are released
 * there; dayMap is released in TearDown.
 */
#include "picture/earthmap.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <tuple>

#include "picture/png_file.h"
#include "picture/png_whole.h"
#include "platform/system.h"
#include "test_util.h"

namespace {

class EarthMapTest : public InTempDir {
 protected:
  // Writes the bytes to a file because the decoder takes a descriptor. The descriptor stays the
  // caller's: it is closed here whether or not the decode succeeded.
  bool decode(const std::vector<uint8_t>& file) {
    writeBytes("map.pcx", file);
    int fd = open("map.pcx", O_RDONLY);
    bool ok = decodePcxMap(fd, &dayMap);
    close(fd);
    return ok;
  }
  // Copies the held pixels with the length their kind needs: three bytes a pixel in true colour,
  // one palette index a pixel otherwise. Valid only after a successful decode.
  std::vector<uint8_t> pixels() const {
    return std::vector<uint8_t>(dayMap.pixels, dayMap.pixels + dayMap.width * dayMap.height * (dayMap.trueColour ? 3 : 1));
  }
  void TearDown() override {
    dayMap.release();
    InTempDir::TearDown();
  }
  EarthMap dayMap;
};

// A byte of 192 or more gives a run length in its low six bits and the next byte is the value; a
// smaller byte is a pixel itself. In the line end case, 1 is a pixel, 0xCA asks for ten 9s but
// only three fit in the 4-pixel line, and the other seven are dropped, so 0xC4 3 starts the second
// line.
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
    // The header takes the last column and row, not the size: 3 and 1 make a 4 x 2 map. The third
    // argument is the number of planes. No palette follows the data in these cases, and the decode
    // must still succeed.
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
  // Counting modulo 251 keeps the bytes out of step with the 256 entries, so a palette read from a
  // shifted place shows. Entry 255's blue is byte 255 * 3 + 2 = 767, which holds 767 % 251 = 14.
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i % 251));
  ASSERT_TRUE(decode(file));
  EXPECT_EQ(dayMap.palette[0][0], 0);
  EXPECT_EQ(dayMap.palette[0][2], 2);
  EXPECT_EQ(dayMap.palette[255][2], 767 % 251);
}

TEST_F(EarthMapTest, ThreePlanesInterleaveRedGreenBlue) {
  // The same bytes must give the same picture whether the header says 3, 2 or 4 planes: anything
  // but one plane here is read as red, green and blue lines.
  for (uint8_t planes : {3, 2, 4}) {
    std::vector<uint8_t> file = pcxHeader(1, 1, planes);
    // Each line comes as its two reds, two greens and two blues: 1 2, 10 20, 100 101 becomes 1 10
    // 100, 2 20 101. The last blue line is a run, 0xC2 5, giving 5 5.
    file.insert(file.end(), {1, 2, 10, 20, 100, 101, 3, 4, 30, 40, 0xC2, 5});
    ASSERT_TRUE(decode(file));
    EXPECT_TRUE(dayMap.trueColour);
    EXPECT_EQ(pixels(), (std::vector<uint8_t>{1, 10, 100, 2, 20, 101, 3, 30, 5, 4, 40, 5}));
  }
}

// Grey levels, as clouds are held: a byte a pixel, the rounded mean of
// its red, green and blue (from the palette for a paletted map).
TEST_F(EarthMapTest, AGreyMapHoldsEachPixelsRoundedMean) {
  // The sums sit on both sides of the rounding point: 10 + 20 + 31 = 61 gives 20.33 and so 20,
  // while 62 gives 20.67 and so 21. The white entry shows that a sum of 765 does not overflow a
  // byte.
  const uint8_t colours[][3] = {{0, 0, 1}, {0, 1, 1}, {10, 20, 31}, {10, 20, 32}, {255, 255, 255}, {7, 7, 7}};
  const uint8_t means[] = {0, 1, 20, 21, 255, 7};
  for (const bool paletted : {false, true}) {
    EarthMap map;
    map.width = map.fileWidth = 3;
    map.height = map.fileHeight = 2;
    map.trueColour = !paletted;
    // The size asked for comes from the map's own fields, so the dimensions and trueColour have to
    // be set before this line.
    map.pixels = takePages(map.bytes());
    ASSERT_NE(map.pixels, nullptr);
    for (int k = 0; k < 6; ++k) {
      if (paletted) {
        // Indexes run down from 200, unlike any of the expected means, so a conversion that took
        // the index for the level would fail.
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
      // After the conversion a pixel's value is both its level and its palette index, so code that
      // looks colours up through the palette still finds the right grey.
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
  // Starts each time from a good 4 x 4 three-plane header and spoils a single byte, so a refusal
  // can only come from that field. Setting the low byte of the last column or row to 0 leaves a
  // map one pixel wide or high.
  for (const Case& c : cases) {
    std::vector<uint8_t> file = pcxHeader(3, 3, 3);
    file[c.offset] = c.value;
    // The 48 bytes of pixels such a map needs are more than covered by the 100 added here.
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

// The format read byte by byte as the file's header describes it: what the
// decoder, which works on blocks of bytes, must give.
struct PlainPcx {
  std::vector<uint8_t> pixels, palette;
};
// Reads strictly in file order: for each row one line per plane, then for a single plane the
// marker and palette from wherever the pixels stopped, not from a fixed distance before the file's
// end.
PlainPcx plainPcx(const std::vector<uint8_t>& data, uint32_t width, uint32_t height, int planes) {
  size_t at = 0;
  // Past the end it keeps giving 0 without moving on. As 0 is below 192 it counts as a pixel, so a
  // truncated file fills up with zeros and the loops below still end.
  const auto next = [&]() -> uint8_t { return at < data.size() ? data[at++] : 0; };
  PlainPcx out;
  std::vector<std::vector<uint8_t>> line(planes, std::vector<uint8_t>(width));
  for (uint32_t r = 0; r < height; ++r) {
    for (auto& l : line) {
      // The column moves on only when something is stored: a run of length 0 uses up two bytes and
      // leaves it where it was.
      for (uint32_t c = 0; c < width;) {
        const uint8_t b = next();
        if (b < 192) {
          l[c++] = b;
          continue;
        }
        const uint8_t v = next();
        // What is left of a run at the end of the line is thrown away, not carried into the next
        // plane or row.
        for (int n = 0; n < b - 192 && c < width; ++n) l[c++] = v;
      }
    }
    for (uint32_t c = 0; c < width; ++c)
      for (auto& l : line) out.pixels.push_back(l[c]);
  }
  if (planes == 1) {
    next();
    for (int k = 0; k < 768; ++k) out.palette.push_back(next());
  }
  return out;
}

TEST_F(EarthMapTest, LargeMapsDecodeAsReadByteByByte) {
  struct Case {
    const char* what;
    uint32_t width, height;
    int planes;
    int runShare;       // in 100ths of the steps
    int highValues;     // in 100ths of the runs, a value >= 192
    size_t dataShare;   // in 100ths of what the pixels need, about
  } cases[] = {
      {"mostly pixels", 1000, 40, 3, 10, 10, 100},
      {"half runs, short lines", 17, 900, 3, 50, 50, 100},
      {"all runs, values >= 192", 64, 300, 1, 100, 100, 100},
      {"runs of one byte's width", 65, 300, 3, 70, 30, 100},
      {"a line wider than a block", 2051, 30, 3, 35, 20, 100},
      {"the file ends in the middle", 1000, 40, 3, 35, 20, 60},
      {"two columns", 2, 5000, 1, 40, 40, 100},
  };
  // A fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 random(2027);
  for (const Case& c : cases) {
    std::vector<uint8_t> data;
    const size_t want = size_t{c.width} * c.height * c.planes * c.dataShare / 100;
    // Counts what the steps would store if no run were cut. Runs cut at a line's end store less,
    // so even a share of 100 may run out before the last row; both readers must then give the same
    // pixels.
    for (size_t made = 0; made < want;) {
      if (static_cast<int>(random() % 100) < c.runShare) {
        const uint32_t n = random() % 64;  // 0 to 63, a run cut at its line's end
        data.push_back(static_cast<uint8_t>(192 + n));
        // A value of 192 or more after a run byte would look like another run byte to a reader
        // that lost its place, for instance at the edge of a block.
        data.push_back(static_cast<uint8_t>(static_cast<int>(random() % 100) < c.highValues ? 192 + random() % 64
                                                                                               : random() % 192));
        made += n;
      } else {
        data.push_back(static_cast<uint8_t>(random() % 192));
        ++made;
      }
    }
    // One marker and 768 palette bytes. If cut runs left the pixels short, the pixel loop takes
    // some of these bytes first and the palette ends in zeros, which the plain reader reproduces
    // as well.
    if (c.planes == 1 && c.dataShare >= 100) data.insert(data.end(), 769, 0xC7);
    std::vector<uint8_t> file = pcxHeader(static_cast<uint16_t>(c.width - 1), static_cast<uint16_t>(c.height - 1),
                                          static_cast<uint8_t>(c.planes));
    file.insert(file.end(), data.begin(), data.end());
    ASSERT_TRUE(decode(file)) << c.what;
    const PlainPcx plain = plainPcx(data, c.width, c.height, c.planes);
    EXPECT_EQ(pixels(), plain.pixels) << c.what;
    if (c.planes == 1) {
      // Compares the palette as one flat row of 768 bytes, entry by entry in red, green, blue
      // order.
      EXPECT_TRUE(std::equal(plain.palette.begin(), plain.palette.end(), &dayMap.palette[0][0])) << c.what;
    }
  }
}

}  // namespace

namespace {

// A 4 x 3 picture whose every pixel differs, as the frame holds it.
std::vector<uint8_t> distinctPixels() {
  std::vector<uint8_t> frame(4 * 3 * 3);
  // The 36 values run from 1 to 7 * 35 + 1 = 246, so none wraps round and no two bytes are equal.
  for (size_t k = 0; k < frame.size(); ++k) frame[k] = static_cast<uint8_t>(7 * k + 1);
  return frame;
}

// A PNG written by libpng: `rows` top first, `channels` bytes a pixel
// (bit depth 8, else 16 with each byte doubled), each row filtered as
// `filters` allows (libpng picks among several).
void writeKindOfPng(const char* path, int colourType, int filters, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rows, int interlace = PNG_INTERLACE_NONE, int depth = 8) {
  // ASSERT here only leaves this helper; the calling test carries on and fails later, when it
  // reads the picture.
  FILE* f = fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_write_info(png, info);
  // The row length is worked out from the data, so `rows` must hold exactly `height` rows of equal
  // length.
  const size_t rowBytes = rows.size() / height;
  std::vector<uint8_t> wide(rowBytes * 2);
  // Gives 7 for Adam7 and 1 without interlacing. Every pass must be handed all the full rows, from
  // which libpng picks the pixels belonging to that pass.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t r = 0; r < height; ++r) {
      const uint8_t* row = &rows[r * rowBytes];
      if (depth == 16) {
        // Doubling a byte, 0x5A to 0x5A5A, keeps the original as the high byte, so bringing the
        // sample back to 8 bits gives the byte that went in.
        for (size_t k = 0; k < rowBytes; ++k) wide[2 * k] = wide[2 * k + 1] = row[k];
        row = wide.data();
      }
      png_write_row(png, const_cast<uint8_t*>(row));
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

// Tries only the reader that takes a PNG whole, with no fallback to libpng. A file that cannot be
// opened also gives false. A `mostWidth` of 0 sets no limit.
bool readWhole(const char* path, PlainPng* png, uint32_t mostWidth = 0) {
  const int fd = open(path, O_RDONLY);
  const bool ok = fd >= 0 && png->read(fd, mostWidth);
  if (fd >= 0) close(fd);
  return ok;
}

// Every kind read whole, with each filter alone and libpng's choice per
// row, at sizes about the fifteen rows and sixteen bytes taken at once:
// the rows come back as written, and the map holds them turned, in colour
// or as grey levels.
TEST_F(EarthMapTest, UsualPngsAreReadWholeAsWritten) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "read whole with AVX2 only";
  struct Kind {
    int colourType, channels;
  };
  const Kind kinds[] = {{PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_GRAY_ALPHA, 2}, {PNG_COLOR_TYPE_RGB, 3},
                        {PNG_COLOR_TYPE_RGB_ALPHA, 4}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
  const std::pair<uint32_t, uint32_t> sizes[] = {{2, 2}, {17, 15}, {33, 16}, {5, 31}, {61, 47}};
  for (const Kind& kind : kinds)
    for (const int filter : filters)
      for (const auto& [width, height] : sizes) {
        const size_t rowBytes = size_t{width} * kind.channels;
        std::vector<uint8_t> rows(rowBytes * height);
        // Smooth with noise, so that Paeth's three neighbours each win.
        uint32_t seed = 12345;
        // The multiplication wraps round at 32 bits on purpose. The noise is taken from bit 16 up,
        // since the lowest bits of such a generator repeat after a few steps.
        for (size_t k = 0; k < rows.size(); ++k) {
          seed = seed * 1103515245 + 12345;
          const size_t x = k % rowBytes, y = k / rowBytes;
          rows[k] = static_cast<uint8_t>(x * 5 + y * 11 + ((seed >> 16) & 63));
        }
        const std::string what = std::to_string(kind.channels) + " channels, filters " + std::to_string(filter) +
                                 ", " + std::to_string(width) + " x " + std::to_string(height);
        writeKindOfPng("kind.png", kind.colourType, filter, width, height, rows);
        PlainPng png;
        ASSERT_TRUE(readWhole("kind.png", &png)) << what;
        ASSERT_EQ(std::make_tuple(png.width(), png.height(), png.channels()),
                  std::make_tuple(width, height, kind.channels)) << what;
        int wrongRows = 0;
        // Counting the rows that differ gives one failure per picture instead of one for each row.
        for (uint32_t r = 0; r < height; ++r) wrongRows += memcmp(png.row(r), &rows[r * rowBytes], rowBytes) != 0;
        EXPECT_EQ(wrongRows, 0) << what;
        for (const bool asGrey : {false, true}) {
          EarthMap map;
          std::string why;
          ASSERT_TRUE(readMapFile("kind.png", &map, &why, 0, asGrey)) << why;
          // Only files with one or two channels can be held as levels; RGB and RGBA files stay in
          // colour even when grey was asked for.
          const bool grey = asGrey && kind.channels <= 2;
          ASSERT_EQ(std::make_tuple(map.grey, map.trueColour, map.width, map.fileHeight),
                    std::make_tuple(grey, !grey, width, height)) << what;
          int wrong = 0;
          for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < width; ++c) {
              // The map is the file turned by 180 degrees, so both row and column are counted from
              // the far end: map pixel 0, 0 is the file's bottom right one.
              const uint8_t* file = &rows[(height - 1 - r) * rowBytes + (width - 1 - c) * kind.channels];
              const size_t at = size_t{r} * width + c;
              if (grey) {
                wrong += map.pixels[at] != file[0];
                continue;
              }
              // A grey file read as colour repeats its level in red, green and blue. Alpha, the
              // second or fourth channel, is never looked at, as the map has no place for it.
              for (int k = 0; k < 3; ++k) wrong += map.pixels[3 * at + k] != file[kind.channels <= 2 ? 0 : k];
            }
          EXPECT_EQ(wrong, 0) << what << (asGrey ? ", as grey" : "");
          map.release();
        }
      }
}

// Grey files asked as grey come as levels straight away, the levels a
// colour read then made grey has; a colour file stays colour (made grey
// after).
TEST_F(EarthMapTest, GreyFilesAreHeldGreyAsTheyAreRead) {
  ASSERT_EQ(system("convert -size 37x19 gradient:black-white -swirl 90 -colorspace Gray -type Grayscale grey.jpg && "
                   "convert -size 37x19 gradient:red-yellow -swirl 90 colour.jpg && "
                   "convert -size 37x19 gradient:black-white -swirl 90 -colorspace Gray -type Grayscale "
                   "-depth 8 -define png:color-type=0 grey.png"),
            0);  // ImageMagick
  struct Case {
    const char* file;
    bool grey;
  };
  for (const Case& c : {Case{"grey.jpg", true}, Case{"grey.png", true}, Case{"colour.jpg", false}}) {
    EarthMap colour, grey;
    std::string why;
    ASSERT_TRUE(readMapFile(c.file, &colour, &why)) << why;
    ASSERT_TRUE(readMapFile(c.file, &grey, &why, 0, true)) << why;
    EXPECT_TRUE(colour.trueColour) << c.file;
    EXPECT_EQ(grey.grey, c.grey) << c.file;
    ASSERT_TRUE(greyMap(&colour));
    // A map already held as grey has to pass through greyMap unchanged, so callers need not ask
    // first which kind they got.
    ASSERT_TRUE(greyMap(&grey));
    ASSERT_EQ(std::make_pair(grey.width, grey.height), std::make_pair(37u, 19u)) << c.file;
    EXPECT_EQ(memcmp(grey.pixels, colour.pixels, colour.bytes()), 0) << c.file;
    // Guards the comparison above: two flat pictures would be equal too, so more than 20 different
    // levels have to be present.
    EXPECT_GT(std::set<uint8_t>(grey.pixels, grey.pixels + grey.bytes()).size(), 20u) << c.file;
    colour.release();
    grey.release();
  }
}

// What is not read whole goes to libpng, which reads it alike or tells
// what is wrong.
TEST_F(EarthMapTest, OtherPngsAreLeftToLibpng) {
  const uint32_t width = 20, height = 18;
  std::vector<uint8_t> rows(width * height * 3);
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = static_cast<uint8_t>(k * 7 + k / 60);
  writeKindOfPng("plain.png", PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, width, height, rows);
  writeKindOfPng("interlaced.png", PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, width, height, rows, PNG_INTERLACE_ADAM7);
  writeKindOfPng("deep.png", PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, width, height, rows, PNG_INTERLACE_NONE, 16);
  // Two rows of 90,000 bytes: sixteen such rows would outweigh the map.
  writeKindOfPng("long.png", PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 30000, 2, std::vector<uint8_t>(180000, 77));
  std::string why;
  EarthMap plain;
  ASSERT_TRUE(readMapFile("plain.png", &plain, &why)) << why;
  const std::vector<uint8_t> good = readBytes("plain.png");
  // The last IDAT's CRC, its last data byte, and the end cut off.
  const size_t idatEnd = good.size() - 12 - 4;
  std::vector<uint8_t> badCrc = good, badData = good;
  badCrc[idatEnd] ^= 1;
  badData[idatEnd - 1] ^= 0x55;
  writeBytes("bad-crc.png", badCrc);
  writeBytes("bad-data.png", badData);
  // Twenty bytes take away IEND, the CRC and the last four bytes of compressed data.
  writeBytes("cut.png", std::vector<uint8_t>(good.begin(), good.end() - 20));
  struct Case {
    const char* file;
    uint32_t mostWidth;
    bool reads;
  };
  for (const Case& c : {Case{"interlaced.png", 0, true}, Case{"deep.png", 0, true}, Case{"plain.png", 10, true},
                        Case{"long.png", 0, true},
                        Case{"bad-crc.png", 0, false}, Case{"bad-data.png", 0, false}, Case{"cut.png", 0, false}}) {
    PlainPng png;
    // The whole reader must decline each of these, good or damaged; what tells them apart is
    // whether readMapFile then succeeds through libpng.
    EXPECT_FALSE(readWhole(c.file, &png, c.mostWidth)) << c.file;
    EarthMap map;
    EXPECT_EQ(readMapFile(c.file, &map, &why, c.mostWidth), c.reads) << c.file;
    // Only the interlaced and the 16-bit file are compared, both holding the same picture as
    // plain.png. The narrowed one and the long one have another width, so their bytes would not
    // match.
    if (c.reads && c.mostWidth == 0 && map.width == plain.width) {
      EXPECT_EQ(memcmp(map.pixels, plain.pixels, plain.bytes()), 0) << c.file;
    }
    if (!c.reads) {
      EXPECT_NE(why.find("damaged or truncated PNG"), std::string::npos) << c.file << ": " << why;
    }
    map.release();
  }
  plain.release();
}

// Widths about the sixteen pixels a step the turn takes from each end.
TEST_F(EarthMapTest, PngMapIsTurnedLikeThePcx) {
  for (const int width : {4, 31, 32, 33, 47, 64, 101}) {
    std::vector<uint8_t> frame(width * 3 * 3);  // rows bottom first, blue-green-red, every pixel its own
    // 7 * k alone repeats after 256 bytes; the last term shifts each further block of 256 by 3, so
    // byte 0 is 1 and byte 256 is 4.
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
        // The frame is bottom row first like the map, so rows match directly and only the columns
        // are mirrored. The colour order differs as well, which is why 0 and 2 change places in
        // the comparison.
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
  // The height follows the width in proportion and is rounded: 8192 * 6597 / 16384 = 3298.5
  // becomes 3299. The next lines show that a map narrower than the limit is not enlarged and that
  // a limit of 0 keeps the size.
  EXPECT_EQ(size(16384, 8192, 6597), std::make_pair(6597u, 3299u));
  EXPECT_EQ(size(2048, 1024, 3393), std::make_pair(2048u, 1024u));
  EXPECT_EQ(size(2000, 1000, 0), std::make_pair(2000u, 1000u));
  EXPECT_EQ(size(4000, 2, 10), std::make_pair(10u, 1u));  // never under one row
  struct Case {
    uint32_t width, height, most;
    int slack;  // what float sums may round otherwise
  };
  // 16 x 8 to 4 wide is a whole factor of 4 and must match exactly. 18 x 9 gives areas 4.5 pixels
  // across and down, whose shared edge pixels count in part, so a difference of 1 is allowed.
  for (const Case& c : {Case{16, 8, 4, 0}, Case{18, 9, 4, 1}}) {
    std::vector<uint8_t> frame(c.width * c.height * 3);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i * 37) % 251);
    std::string why;
    ASSERT_TRUE(writePngFile({frame.data(), int(c.width), int(c.height), "map.png"}, &why)) << why;
    std::vector<uint8_t> pcx = pcxHeader(c.width - 1, c.height - 1, 1);
    for (size_t i = 0; i < size_t{c.width} * c.height; ++i) {
      const uint8_t v = static_cast<uint8_t>((i * 13) % 256);
      // A value from 0xC0 up cannot stand alone, as it would be read as a run length. It is
      // written as a run of one: 200 becomes 0xC1 0xC8.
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
      // A map brought down is in true colour even from a paletted file, since an average need not
      // be among the palette's colours. fileWidth keeps the width the file had.
      ASSERT_EQ(std::make_tuple(small.width, small.height, small.fileWidth, small.trueColour),
                std::make_tuple(kept.width, kept.height, c.width, true)) << file;
      // Both held bottom row first; the areas are counted from the file's
      // top left, which PNG is turned from and PCX is held as.
      const bool turned = std::string(file) == "map.png";
      const double across = double(c.width) / kept.width, down = double(c.height) / kept.height;
      // Length shared by two stretches, 0 if they do not meet. With 18 columns brought to 4, the
      // first new pixel covers 0 to 4.5, so file column 4 counts for half.
      const auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
      };
      for (uint32_t r = 0; r < kept.height; ++r)
        for (uint32_t col = 0; col < kept.width; ++col)
          for (int colour = 0; colour < 3; ++colour) {
            // q and o are the row from the top and the column from the left in the file, the
            // directions in which the areas are laid out.
            const uint32_t q = kept.height - 1 - r, o = turned ? kept.width - 1 - col : col;
            double sum = 0;
            for (uint32_t y = 0; y < c.height; ++y)
              for (uint32_t x = 0; x < c.width; ++x) {
                // Finds file pixel x, y in the map read whole: rows are held from the bottom in
                // both formats, but columns are mirrored for the PNG only.
                const size_t at = size_t{c.height - 1 - y} * c.width + (turned ? c.width - 1 - x : x);
                const uint8_t v = whole.trueColour ? whole.pixels[3 * at + colour] : whole.palette[whole.pixels[at]][colour];
                sum += v * overlap(x, x + 1, o * across, (o + 1) * across) * overlap(y, y + 1, q * down, (q + 1) * down);
              }
            // Divides by the area to get the mean and rounds halves up.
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
  // Starts as a JFIF JPEG and then stops, so it is recognised as a JPEG and fails only when
  // decoded.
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
  // Loads a good map first, which every failed read below must leave as it was.
  ASSERT_TRUE(readMapFile("good.png", &map, &why));
  const uint8_t* held = map.pixels;
  for (const auto& c : cases) {
    why.clear();
    EXPECT_FALSE(readMapFile(c.file, &map, &why)) << c.file;
    // Only the beginning is compared, so a message may go on with further detail after the
    // expected words.
    EXPECT_EQ(why.substr(0, strlen(c.why)), c.why);
    // Comparing the pointer shows that the old pixels were neither released nor replaced by a new
    // buffer.
    EXPECT_EQ(map.pixels, held);
    EXPECT_EQ(map.width, 4u);
  }
  map.release();
}

}  // namespace
