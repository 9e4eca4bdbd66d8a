// _fReadByEnter: reads a text file line by line into a caller's buffer.
// Carriage returns are dropped, a line feed ends a line, a Ctrl-Z ends the
// data. A line longer than 254 characters comes in pieces of 254.
#pragma once
#include <cstdint>
#include <cstdio>

class _fReadByEnter {
 public:
  _fReadByEnter() = default;
  _fReadByEnter(const _fReadByEnter&) = delete;
  _fReadByEnter& operator=(const _fReadByEnter&) = delete;
  ~_fReadByEnter();

  /// Opens the file; on failure the reader is bad and reports its end.
  void open(const char* file);
  /// Reads one line and copies at most max characters of it (0..255) into
  /// line, terminated. A max above 255 ends the program (status 3); a
  /// negative max delivers the empty line. Returns eof() after the read.
  char readLine(char* line, int16_t max);
  /// Closes the file and clears the state; on a closed reader sets failed.
  void close();
  /// 1 when the data ran out, a read failed or the open failed.
  char eof() const;
  /// True when the line last read held a NUL byte, which cuts it short.
  bool heldNul() const { return nul; }

 private:
  int nextChar();

  FILE* fp = nullptr;
  bool atEnd = false, failed = false, bad = false;
  bool ctrlZ = false;  // a Ctrl-Z was met: no more data
  bool nul = false;
};
