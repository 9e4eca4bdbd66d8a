#include "picture/bitmap.h"

#include "globe/state.h"
#include "test_util.h"

namespace {

using BitmapTest = InTempDir;

TEST_F(BitmapTest, HeaderBytesFor1024x768) {
  uint8_t header[kBitmapHeaderSize];
  bitmapHeader(1024, 768, header);
  const std::vector<uint8_t> expected = {
      0x42, 0x4d,              // "BM"
      0x1a, 0x00, 0x00, 0x00,  // header size 26 (not the file size)
      0x00, 0x00, 0x00, 0x00,  // reserved
      0x1a, 0x00, 0x00, 0x00,  // pixels at offset 26
      0x0c, 0x00, 0x00, 0x00,  // 12-byte information header
      0x00, 0x04,              // width 1024
      0x00, 0x03,              // height 768
      0x01, 0x00,              // one plane
      0x18, 0x00,              // 24 bits a pixel
  };
  EXPECT_EQ(std::vector<uint8_t>(header, header + sizeof header), expected);
}

TEST_F(BitmapTest, FileAppearsWholeOrNotAtAll) {
  std::vector<uint8_t> frame(4 * 4 * 3 + 1, 9);
  writeBytes("target", {1});
  const std::string path = dir + "/ZGLOB001.BMP";
  ASSERT_EQ(symlink("target", path.c_str()), 0);
  writeImageFile(frame.data(), 4, 4, path);
  EXPECT_EQ(readBytes("target"), std::vector<uint8_t>{1});
  EXPECT_EQ(readBytes(path).size(), 26u + 48);
  EXPECT_EQ(runCommand("ls -A | grep -c heliorama-"), "0\n");  // no temporary left behind
}

TEST(BitmapDeathTest, UncreatableFileEndsWithStatus1) {
  std::vector<uint8_t> frame(4 * 4 * 3 + 1, 9);
  EXPECT_EXIT(writeImageFile(frame.data(), 4, 4, "/nonexistent-dir/ZGLOB000.BMP"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
