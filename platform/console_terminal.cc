// The console on a real terminal: termios for the key and line modes, VT100 /
// xterm sequences for placement, the alternate screen while the program runs.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/console.h"

namespace {

struct termios savedMode;
std::atomic<bool> modeChanged{false};
std::atomic<bool> screenTaken{false};
const char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

void writeAll(const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(STDOUT_FILENO, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: only write() and tcsetattr().
void restoreTerminal() {
  if (screenTaken.exchange(false)) writeAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  if (modeChanged.exchange(false)) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedMode);
}

// Until the program installs its own handlers, a signal ends the process by
// its default action, but not before the terminal is given back.
void restoreAndDie(int sig) {
  int saved = errno;
  restoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

class TerminalConsole : public ConsoleBackend {
 public:
  void start() {
    ansi_ = isatty(STDOUT_FILENO);
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedMode) == 0) {
      modeChanged = true;
      setKeyMode(false);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, restoreAndDie);
    atexit(consoleEnd);
    if (ansi_) {
      screenTaken = true;
      std::string s = "\x1b[?1049h\x1b[H\x1b[2J";
      writeAll(s.data(), s.size());
    }
  }

  void writeAt(const char* text, int len, int row, int col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string s;
    if (ansi_) {
      // Save, move, write, restore in one write(): the cursor stays put.
      s = "\x1b" "7\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
      s.append(text, len);
      s += "\x1b" "8";
    } else {
      // Plain output (a log, a pipe): each placed text as a line of its own.
      std::string t(text, len);
      size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
      if (a == std::string::npos) return;
      s = t.substr(a, b - a + 1) + "\n";
    }
    writeAll(s.data(), s.size());
  }

  void setCursor(int row, int col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    moveTo(row, col);
  }

  void cursor(int* row, int* col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *row = row_;
    *col = col_;
  }

  void setCursorVisible(bool visible) override {
    if (!ansi_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    writeAll(visible ? "\x1b[?25h" : "\x1b[?25l", 6);
  }

  void clearRect(int top, int left, int bottom, int right) override {
    if (!ansi_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::string s = "\x1b" "7";
    std::string blank(right - left + 1, ' ');
    for (int r = top; r <= bottom && r < kConsoleRows; ++r)
      s += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(left + 1) + "H" + blank;
    s += "\x1b" "8";
    writeAll(s.data(), s.size());
  }

  void print(const char* text, size_t len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string s;
    for (size_t i = 0; i < len; ++i) {
      if (text[i] == '\n') {
        s += "\r\n";
        row_ = row_ < kConsoleRows - 1 ? row_ + 1 : row_;
        col_ = 0;
      } else {
        s += text[i];
        if (++col_ >= kConsoleColumns) {
          col_ = 0;
          row_ = row_ < kConsoleRows - 1 ? row_ + 1 : row_;
        }
      }
    }
    writeAll(s.data(), s.size());
  }

  int readKey() override {
    unsigned char c = readByte();
    if (c != 0x1b) return c;
    // A special key is an escape sequence: swallow all of it.
    if (!byteWaiting(30)) return c;
    unsigned char next = readByte();
    if (next == '[') {
      for (;;) {
        unsigned char b = readByte();
        if (b >= 0x40 && b <= 0x7e) break;
      }
    } else if (next == 'O') {
      readByte();
    }
    return 0;
  }

  int readLine(char* text, int cap) override {
    setKeyMode(true);
    int count = 0;
    char chunk[512];
    for (;;) {
      ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bool end = false;
      for (ssize_t i = 0; i < n && !end; ++i) {
        if (chunk[i] == '\n') end = true;
        else if (count < cap) text[count++] = chunk[i];
      }
      if (end) break;
    }
    setKeyMode(false);
    // The echoed Enter moved the terminal to the next row: go back behind
    // the echoed text, on the row of the input.
    std::lock_guard<std::mutex> lock(mutex_);
    int col = col_ + count;
    moveTo(row_, col < kConsoleColumns ? col : kConsoleColumns - 1);
    return count;
  }

  void beep(int, int) override { writeAll("\a", 1); }

 private:
  void moveTo(int row, int col) {
    row_ = row;
    col_ = col;
    if (!ansi_) return;
    std::string s = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    writeAll(s.data(), s.size());
  }

  // Canonical mode with echo for line input, raw single keys otherwise.
  // Ctrl-C stays a signal in both.
  void setKeyMode(bool lines) {
    if (!modeChanged) return;
    struct termios mode = savedMode;
    if (lines) {
      mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
    } else {
      mode.c_lflag &= ~(ICANON | ECHO);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
    }
    mode.c_lflag |= ISIG;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
  }

  static bool byteWaiting(int ms) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }

  // A closed input never delivers a key: wait like a keyboard nobody types on.
  static unsigned char readByte() {
    for (;;) {
      unsigned char c;
      ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n == 1) return c;
      if (n < 0 && errno == EINTR) continue;
      for (;;) pause();
    }
  }

  std::mutex mutex_;
  bool ansi_ = false;
  int row_ = 0, col_ = 0;
};

TerminalConsole terminal;

}  // namespace

ConsoleBackend* terminalBackend() { return &terminal; }

void consoleStartTerminal() { terminal.start(); }

void consoleEnd() { restoreTerminal(); }
