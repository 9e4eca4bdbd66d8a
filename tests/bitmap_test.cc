// The image files: the BMP header, and pictures drawn straight into their
// files (a temporary one until named, a retired one drawn into again).
#include <sys/stat.h>

#include "picture/frame.h"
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

// A picture of one colour (a globe too small to draw: only the background).
struct FilesTest : InTempDir {
  Picture p;
  Frame frame;
  std::string why;
  const DATETIME when = {12, 0, 0, 0, 21, 6, 2026};

  FilesTest() {
    p.settings.globeMargin = 100;
    p.settings.backgroundBlue = 7;
    p.settings.backgroundGreen = 8;
    p.settings.backgroundRed = 9;
  }
  std::vector<DesktopPicture> draw(int width, int height, const std::string& name, bool inFiles = true) {
    p.screenHeight = height;
    const DesktopLayout layout = {width, height, false, {{"", 0, 0, width, height}}};
    return frame.draw(p, layout, when, dir + "/" + name, &why, inFiles);
  }
  // The file a width x height picture of the background must be.
  static std::vector<uint8_t> expected(int width, int height) {
    std::vector<uint8_t> bytes(kBitmapHeaderSize);
    bitmapHeader(width, height, bytes.data());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) bytes.insert(bytes.end(), {7, 8, 9});
      bytes.resize(bytes.size() + bitmapRowBytes(width) - static_cast<size_t>(width) * 3, 0);
    }
    return bytes;
  }
  size_t hiddenFiles() { return std::stoul(runCommand("ls -A | grep -c '^.heliorama-' || true")); }
};

// Drawn in its file or in memory (as --render does), a picture replaces
// its file whole when committed, and not at all before.
TEST_F(FilesTest, APictureIsNamedWholeOrNotAtAll) {
  writeBytes("target", {1});
  for (const bool inFiles : {true, false}) {
    ASSERT_EQ(symlink("target", "ZGLOB001.BMP"), 0);
    ASSERT_EQ(draw(5, 3, "ZGLOB001.BMP", inFiles).size(), 1u) << why;
    EXPECT_EQ(readBytes("ZGLOB001.BMP"), std::vector<uint8_t>{1});  // not yet named: the symlink as it was
    EXPECT_EQ(hiddenFiles(), inFiles ? 1u : 0u);
    ASSERT_TRUE(frame.commit(&why)) << why;
    EXPECT_EQ(readBytes("target"), std::vector<uint8_t>{1});  // replaced, not followed
    EXPECT_EQ(readBytes("ZGLOB001.BMP"), expected(5, 3)) << inFiles;
    frame.release();
    EXPECT_EQ(hiddenFiles(), 0u);
    // One not named (a stop) leaves nothing.
    ASSERT_EQ(draw(5, 3, "ZGLOB002.BMP", inFiles).size(), 1u);
    frame.release();
    EXPECT_EQ(runCommand("ls -A"), "ZGLOB001.BMP\ntarget\n");
    ASSERT_EQ(unlink("ZGLOB001.BMP"), 0);
  }
}

// A retired file is drawn into again, in place, by the next picture of
// its size, whatever its width: 4 x 4 and 5 x 3 both take 48 bytes of
// rows, the 5-pixel rows with a zero byte of padding each.
TEST_F(FilesTest, ARetiredFileIsDrawnIntoAgainWithItsPaddingZero) {
  ASSERT_EQ(draw(4, 4, "ZGLOB000.BMP").size(), 1u) << why;
  ASSERT_TRUE(frame.commit(&why));
  frame.release();
  struct stat first;
  ASSERT_EQ(stat("ZGLOB000.BMP", &first), 0);
  frame.retire({{nullptr, 4, 4, dir + "/ZGLOB000.BMP"}});
  EXPECT_NE(access("ZGLOB000.BMP", F_OK), 0);
  EXPECT_EQ(hiddenFiles(), 1u);

  ASSERT_EQ(draw(5, 3, "ZGLOB001.BMP").size(), 1u) << why;
  ASSERT_TRUE(frame.commit(&why));
  frame.release();
  struct stat second;
  ASSERT_EQ(stat("ZGLOB001.BMP", &second), 0);
  EXPECT_EQ(second.st_ino, first.st_ino);  // the same file, drawn again
  EXPECT_EQ(readBytes("ZGLOB001.BMP"), expected(5, 3));
  EXPECT_EQ(hiddenFiles(), 0u);

  // A spare no picture of this layout fits goes with the next frame.
  frame.retire({{nullptr, 5, 3, dir + "/ZGLOB001.BMP"}});
  ASSERT_EQ(draw(6, 6, "ZGLOB002.BMP").size(), 1u) << why;
  EXPECT_EQ(hiddenFiles(), 1u);  // the new picture's own, not yet named
  frame.release();
  frame.retire({{nullptr, 5, 3, dir + "/ZGLOB002.BMP"}});  // never named: nothing there
  frame.removeSpares();
  EXPECT_EQ(runCommand("ls -A"), "");
}

TEST_F(FilesTest, AFileThatCannotBeMadeIsTold) {
  EXPECT_TRUE(draw(4, 4, "no-such-dir/ZGLOB000.BMP").empty());
  EXPECT_EQ(why, kCannotOpenImage);
  why.clear();
  ASSERT_EQ(draw(4, 4, "no-such-dir/ZGLOB000.BMP", false).size(), 1u);
  EXPECT_FALSE(frame.commit(&why));
  EXPECT_EQ(why, kCannotOpenImage);
}

}  // namespace
