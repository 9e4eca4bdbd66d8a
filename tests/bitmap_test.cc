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
  writeImageFile({frame.data(), 4, 4, path});
  EXPECT_EQ(readBytes("target"), std::vector<uint8_t>{1});
  EXPECT_EQ(readBytes(path).size(), 26u + 48);
  EXPECT_EQ(runCommand("ls -A | grep -c heliorama-"), "0\n");  // no temporary left behind
}

// Rows come padded to four bytes in the file however the picture holds
// them: in one piece from rows padded as the file has them, gathered from
// tight ones or from a wider picture's.
TEST_F(BitmapTest, RowsArePaddedWhateverTheStride) {
  const int width = 5, height = 3;  // 15 bytes a row, 16 in the file
  std::vector<uint8_t> expected;
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < width * 3; ++k) expected.push_back(static_cast<uint8_t>(y * 40 + k + 1));
    expected.push_back(0);
  }
  for (const size_t stride : {15, 16, 21}) {
    // Padding a picture holds as the file's is zero, as a frame's is.
    std::vector<uint8_t> rows(stride * height, stride == 16 ? 0 : 0xEE);
    for (int y = 0; y < height; ++y)
      for (int k = 0; k < width * 3; ++k) rows[y * stride + k] = static_cast<uint8_t>(y * 40 + k + 1);
    const std::string path = dir + "/ZGLOB002.BMP";
    ASSERT_EQ(writeImageFile({rows.data(), width, height, path, stride}), ImageWrite::kWritten);
    const std::vector<uint8_t> file = readBytes(path);
    ASSERT_EQ(file.size(), kBitmapHeaderSize + expected.size()) << stride;
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + kBitmapHeaderSize, file.end()), expected) << stride;
  }
}

TEST_F(BitmapTest, AnUncreatableFileIsToldAndAStopWritesNothing) {
  std::vector<uint8_t> frame(4 * 4 * 3 + 1, 9);
  const ImageWrite w = writeImageFile({frame.data(), 4, 4, "/nonexistent-dir/ZGLOB000.BMP"});
  EXPECT_EQ(w, ImageWrite::kCannotOpen);
  EXPECT_STREQ(imageWriteError(w), "Error opening output file");
  const std::atomic<uint8_t> stop{1};
  EXPECT_EQ(writeImageFile({frame.data(), 4, 4, "stopped.bmp"}, &stop), ImageWrite::kStopped);
  EXPECT_NE(access("stopped.bmp", F_OK), 0);
}

}  // namespace
