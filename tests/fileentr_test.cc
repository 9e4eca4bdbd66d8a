/*
 * Checks the line reader on small script files: how it ends lines, splits long ones and reports
 * the end of the data. readAll writes the content, reads a given number of lines with a fresh
 * reader and keeps each with its return value, so that a table row is compared as a whole. The
 * other tests cover reopening, a missing file and a limit that ends the process.
 */
#include "installer/fileentr.h"

#include "test_util.h"

namespace {

using LineReaderTest = InTempDir;

struct Read {
  std::string line;
  int eof;
};

// Reads `count` lines with `max` and returns them with the eof results.
std::vector<Read> readAll(const std::string& content, int count, int16_t max = 255) {
  writeBytes("script", std::vector<uint8_t>(content.begin(), content.end()));
  _fReadByEnter reader;
  reader.open("script");
  std::vector<Read> reads;
  for (int i = 0; i < count; ++i) {
    char line[256];
    int eof = reader.readLine(line, max);
    reads.push_back({line, eof});
  }
  return reads;
}

// gtest compares the vectors of Read through this operator and prints them on a mismatch through
// the next one.
bool operator==(const Read& a, const Read& b) { return a.line == b.line && a.eof == b.eof; }
std::ostream& operator<<(std::ostream& o, const Read& r) { return o << "{\"" << r.line << "\", " << r.eof << "}"; }

// A read that meets the end of the data returns 1, so a last line without LF comes back with 1,
// while a file ending in LF takes one more, empty read. With max 255 a long line comes in pieces
// of 254: 300 characters give 254 and 46, and exactly 254 leave their LF to be read as an empty
// line. With max 10 the rest of the 20-character line is dropped instead.
TEST_F(LineReaderTest, Lines) {
  const std::string s300(300, 'x'), s254(254, 'y'), s255(255, 'z');
  struct Case {
    const char* what;
    std::string content;
    int count;
    int16_t max;
    std::vector<Read> reads;
  } cases[] = {
      {"LF", "A\nB\n", 3, 255, {{"A", 0}, {"B", 0}, {"", 1}}},
      {"no final LF", "A\nB", 2, 255, {{"A", 0}, {"B", 1}}},
      {"CR LF", "A\r\nB\r\n", 3, 255, {{"A", 0}, {"B", 0}, {"", 1}}},
      {"empty file", "", 1, 255, {{"", 1}}},
      {"300 characters", s300 + "\nC\n", 3, 255, {{s300.substr(0, 254), 0}, {s300.substr(254), 0}, {"C", 0}}},
      {"254 characters", s254 + "\nC\n", 3, 255, {{s254, 0}, {"", 0}, {"C", 0}}},
      {"255 characters", s255 + "\nC\n", 3, 255, {{s255.substr(0, 254), 0}, {"z", 0}, {"C", 0}}},
      {"max 10", "0123456789abcdefghij\nnext\n", 2, 10, {{"0123456789", 0}, {"next", 0}}},
      {"Ctrl-Z ends the data", "A\nB\x1a" "C\nD\n", 3, 255, {{"A", 0}, {"B", 1}, {"", 1}}},
      {"after the end", "A", 3, 255, {{"A", 1}, {"", 1}, {"", 1}}},
      {"negative max", "A\nB\n", 2, -1, {{"", 0}, {"", 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readAll(c.content, c.count, c.max), c.reads) << c.what;
}

TEST_F(LineReaderTest, CloseAndOpenStartsAgainAndMissingFileIsAtItsEnd) {
  writeBytes("script", {'A', '\n', 'B', '\n'});
  _fReadByEnter reader;
  char line[256];
  reader.open("script");
  reader.readLine(line, 255);
  reader.readLine(line, 255);
  reader.close();
  // eof() also carries the result of the last operation: 0 after a good close, 1 after a close or
  // an open that failed.
  EXPECT_EQ(reader.eof(), 0);
  reader.open("script");
  EXPECT_EQ(reader.readLine(line, 255), 0);
  EXPECT_STREQ(line, "A");
  reader.close();
  reader.close();  // not open: failed
  EXPECT_EQ(reader.eof(), 1);

  _fReadByEnter missing;
  missing.open("no-such-file");
  EXPECT_EQ(missing.eof(), 1);
  EXPECT_EQ(missing.readLine(line, 255), 1);
  EXPECT_STREQ(line, "");
}

// The call ends its process, so gtest runs it in a child. No file is open, which shows that the
// limit is checked regardless of the data.
TEST(LineReaderDeathTest, MaxAbove255EndsWithStatus3) {
  _fReadByEnter reader;
  char line[300];
  EXPECT_EXIT(reader.readLine(line, 256), ::testing::ExitedWithCode(3),
              "\r\nAbnormal program termination\r\n");
}

}  // namespace
