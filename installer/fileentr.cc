/*
 * Turns a byte stream into terminated lines for a caller's buffer. open resets the state, readLine
 * collects characters through nextChar, and the flags set on the way decide what eof reports and
 * whether later reads touch the file at all.
 */
#include "installer/fileentr.h"

#include <cstdlib>
#include <cstring>

_fReadByEnter::~_fReadByEnter() {
  if (fp) fclose(fp);
}

void _fReadByEnter::open(const char* file) {
  if (fp) fclose(fp);
  fp = fopen(file, "rb");
  ctrlZ = false;
  atEnd = failed = false;
  bad = fp == nullptr;
  if (!fp) failed = true;  // placing the read position fails too
}

int _fReadByEnter::nextChar() {
  if (ctrlZ) return EOF;
  for (;;) {
    int c = getc(fp);
    if (c == '\r') continue;
    if (c == 0x1A) {
      ctrlZ = true;
      return EOF;
    }
    return c;
  }
}

char _fReadByEnter::readLine(char* line, int16_t max) {
  if (max > 255) {
    fputs("Programming error...  readLine passed a parameter for max greater than 255\n", stdout);
    fflush(stdout);
    fputs("\r\nAbnormal program termination\r\n", stderr);
    std::_Exit(3);
  }
  char readIt[255];
  int stored = 0;
  nul = false;
  if (!atEnd && !failed && !bad) {
    for (;;) {
      int c = nextChar();
      if (c == EOF) {
        atEnd = true;
        // A last line without a line feed is still delivered, though readLine returns 1 for it.
        if (stored == 0) failed = true;
        break;
      }
      if (c == '\n') break;
      nul = nul || c == '\0';
      readIt[stored++] = static_cast<char>(c);
      if (stored == 254) break;  // the rest of the line comes next time
    }
  }
  // Needs room for max + 1 bytes in line. Characters beyond max are lost: with max 10, a line of
  // 20 gives its first 10.
  int n = max < 0 ? 0 : (stored < max ? stored : max);
  memcpy(line, readIt, n);
  line[n] = '\0';
  return eof();
}

void _fReadByEnter::close() {
  if (!fp) {
    failed = true;
    return;
  }
  fclose(fp);
  fp = nullptr;
  atEnd = failed = bad = ctrlZ = false;
}

char _fReadByEnter::eof() const { return (atEnd || failed || bad) ? 1 : 0; }
