#include "renderer/bitmap.h"

#include "renderer/state.h"
#include "test_util.h"

namespace {

using BitmapTest = InTempDir;

TEST_F(BitmapTest, HeaderBytesFor1024x768) {
  uint8_t header[kBitmapHeaderSize];
  bitmapHeader(1024, 768, header);
  const std::vector<uint8_t> expected = {0x42, 0x4d, 0x1a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x1a, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00,
                                         0x00, 0x04, 0x00, 0x03, 0x01, 0x00, 0x18, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(header, header + sizeof header), expected);
}

// Writes a frame whose every pixel tells its own place, then has Pillow read
// the file back: sizes, padding and the bottom-up row order all show.
TEST_F(BitmapTest, PillowReadsEveryPixelBack) {
  struct Size {
    int32_t width, height;
    size_t fileLength;
  } sizes[] = {
      {640, 480, 921626}, {800, 600, 1440026}, {16, 2, 26 + 96}, {5, 3, 26 + 16 * 3},
      {7, 4, 26 + 24 * 4}, {1, 1, 26 + 4},
  };
  for (const Size& s : sizes) {
    screenWidth = s.width;
    screenHeight = s.height;
    std::vector<uint8_t> frame(static_cast<size_t>(s.width) * s.height * 3 + 1, 0xEE);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) {
        uint8_t* p = &frame[(static_cast<size_t>(y) * s.width + x) * 3];
        p[0] = static_cast<uint8_t>(x);       // blue
        p[1] = static_cast<uint8_t>(y);       // green
        p[2] = static_cast<uint8_t>(x + y);   // red
      }
    frameBuffer = frame.data();
    imagePath = dir + "/ZGLOB000.BMP";
    writeBytes(imagePath, std::vector<uint8_t>(5000000, 1));  // replaced, not appended to
    writeImageFile(s.width, s.height);
    frameBuffer = nullptr;
    EXPECT_EQ(readBytes(imagePath).size(), s.fileLength) << s.width << "x" << s.height;
    // Pillow gives rows top-down: the top row is frame row height - 1.
    std::string got = runCommand(
        "/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + imagePath +
        "'); print(im.size, im.mode); print(all(im.getpixel((x,y)) == ((x+h-1-y)%256, "
        "(h-1-y)%256, x%256) for h in [im.size[1]] for y in range(h) for x in "
        "range(im.size[0])))\"");
    char expected[64];
    snprintf(expected, sizeof expected, "(%d, %d) RGB\nTrue\n", s.width, s.height);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(BitmapTest, FileAppearsWholeOrNotAtAll) {
  screenWidth = 4;
  screenHeight = 4;
  std::vector<uint8_t> frame(4 * 4 * 3 + 1, 9);
  frameBuffer = frame.data();
  writeBytes("target", {1});
  imagePath = dir + "/ZGLOB001.BMP";
  ASSERT_EQ(symlink("target", imagePath.c_str()), 0);
  writeImageFile(4, 4);
  frameBuffer = nullptr;
  EXPECT_EQ(readBytes("target"), std::vector<uint8_t>{1});
  EXPECT_EQ(readBytes(imagePath).size(), 26u + 48);
  EXPECT_EQ(runCommand("ls -A | grep -c heliorama-"), "0\n");  // no temporary left behind
}

TEST(BitmapDeathTest, UncreatableFileEndsWithStatus1) {
  imagePath = "/nonexistent-dir/ZGLOB000.BMP";
  EXPECT_EXIT(writeImageFile(4, 4), ::testing::ExitedWithCode(1), "");
}

}  // namespace
