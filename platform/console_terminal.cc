// The console on a real terminal: termios for the key and line modes, VT100 /
// xterm sequences for placement, the alternate screen while the program runs.
//
// One owner of the terminal. Signal handlers only do async-signal-safe work:
// Ctrl-Z gives the terminal back and stops, fg takes it again; they and a
// resize leave the repaint to the next console operation or the key reader,
// woken through the console's self-pipe. A copy of the 80 x 25 grid makes
// that repaint possible whatever screen is showing. A terminal of 24 rows
// (where every common terminal opens) shows all but the last row, which
// holds only the credit line; in a smaller one only a notice shows, and the
// grid is drawn once it fits.
//
// Without a terminal on standard input the console is silent: nothing is
// written, and key reads wait until the program stops.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/console.h"

namespace {

struct termios savedMode;
std::atomic<bool> savedModes{false};   // savedMode holds modes to restore
std::atomic<bool> screenTaken{false};  // the alternate screen is showing
std::atomic<bool> lineMode{false};     // canonical mode for a line entry
std::atomic<bool> repaintWanted{false};
const char kEnterScreen[] = "\x1b[?1049h";
const char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

void writeAll(const char* data, size_t len) {
  while (len > 0 && !consoleHungUp()) {
    ssize_t n = write(STDOUT_FILENO, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

// The modes for single keys or for line entry. Ctrl-C stays a signal.
struct termios modeFor(bool lines) {
  struct termios mode = savedMode;
  if (lines) {
    mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
  } else {
    mode.c_lflag &= ~(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  mode.c_lflag |= ISIG;
  return mode;
}

// Async-signal-safe: only write() and tcsetattr().
void giveBack() {
  if (screenTaken) writeAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  if (savedModes) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedMode);
}

void takeAgain() {
  if (savedModes) {
    struct termios mode = modeFor(lineMode);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
  }
  if (screenTaken) writeAll(kEnterScreen, sizeof kEnterScreen - 1);
}

void restoreTerminal() {
  giveBack();
  screenTaken = false;
  savedModes = false;
}

void askRepaint() {
  repaintWanted = true;
  consoleWake();
}

// Until the program installs its own handlers, a signal ends the process by
// its default action, but not before the terminal is given back.
void restoreAndDie(int sig) {
  if (sig == SIGHUP) consoleInterrupt(true);
  restoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void onSuspend(int);

void handle(int sig, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back while we are stopped.
void onSuspend(int) {
  int saved = errno;
  giveBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until fg
  handle(SIGTSTP, onSuspend);
  takeAgain();
  askRepaint();
  errno = saved;
}

void onRepaintSignal(int) {
  int saved = errno;
  askRepaint();
  errno = saved;
}

class TerminalConsole : public ConsoleBackend {
 public:
  bool start() {
    // Output to a closed pipe fails like any write; it never kills us with
    // the terminal in raw mode.
    signal(SIGPIPE, SIG_IGN);
    if (!isatty(STDIN_FILENO)) {
      silent_ = true;
      return false;
    }
    ansi_ = isatty(STDOUT_FILENO);
    if (tcgetattr(STDIN_FILENO, &savedMode) == 0) {
      savedModes = true;
      struct termios mode = modeFor(false);
      tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, restoreAndDie);
    handle(SIGTSTP, onSuspend);
    handle(SIGCONT, onRepaintSignal);
    handle(SIGWINCH, onRepaintSignal);
    atexit(consoleEnd);
    if (ansi_) {
      screenTaken = true;
      writeAll(kEnterScreen, strlen(kEnterScreen));
      repaintWanted = true;
      repaintIfWanted();
    }
    return true;
  }

  bool interactive() const override { return !silent_ && isatty(STDIN_FILENO); }

  void writeAt(const char* text, int len, int row, int col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return;
    repaintIfWanted();
    if (row < 0 || row >= kConsoleRows || col < 0 || col >= kConsoleColumns) return;
    int shown = len < kConsoleColumns - col ? len : kConsoleColumns - col;
    memcpy(&cells_[row][col], text, shown);
    if (row >= shownRows_) return;  // kept for a taller terminal
    std::string s;
    if (ansi_) {
      // Save, move, write, restore in one write(): the cursor stays put.
      s = "\x1b" "7" + at(row, col);
      s.append(text, len);
      s += "\x1b" "8";
    } else {
      // Plain output (a log, a pipe): each placed text as a line of its own.
      std::string t(text, len);
      size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
      if (a == std::string::npos) return;
      s = endPlainLine() + t.substr(a, b - a + 1) + "\n";
    }
    show(s);
  }

  void setCursor(int row, int col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return;
    repaintIfWanted();
    if (!ansi_) show(endPlainLine());  // a value printed at the old place ends its line
    moveTo(row, col);
  }

  void cursor(int* row, int* col) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *row = row_;
    *col = col_;
  }

  void setCursorVisible(bool visible) override {
    std::lock_guard<std::mutex> lock(mutex_);
    visible_ = visible;
    if (!ansi_ || silent_) return;
    show(visible ? "\x1b[?25h" : "\x1b[?25l");
  }

  void clearRect(int top, int left, int bottom, int right) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ansi_ || silent_) return;
    repaintIfWanted();
    std::string s = "\x1b" "7";
    std::string blank(right - left + 1, ' ');
    for (int r = top; r <= bottom && r < kConsoleRows; ++r) {
      memset(&cells_[r][left], ' ', right - left + 1);
      if (r < shownRows_) s += at(r, left) + blank;
    }
    s += "\x1b" "8";
    show(s);
  }

  void print(const char* text, size_t len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (silent_) return;
    repaintIfWanted();
    if (!ansi_ && len > 0) plainLineOpen_ = text[len - 1] != '\n';
    std::string s;
    for (size_t i = 0; i < len; ++i) {
      if (text[i] == '\n') {
        s += "\r\n";
        row_ = row_ < kConsoleRows - 1 ? row_ + 1 : row_;
        col_ = 0;
      } else {
        s += text[i];
        cells_[row_][col_] = text[i];
        if (++col_ >= kConsoleColumns) {
          col_ = 0;
          row_ = row_ < kConsoleRows - 1 ? row_ + 1 : row_;
        }
      }
    }
    show(s);
  }

  int readKey() override {
    int c = waitByte(-1);
    if (c != 0x1b) return c;
    // A special key is an escape sequence: swallow all of it.
    int next = waitByte(30);
    if (next == kKeyStopped) return kKeyStopped;
    if (next == '[') {
      for (int b; (b = waitByte(100)) >= 0 && !(b >= 0x40 && b <= 0x7e);) {
      }
    } else if (next == 'O') {
      waitByte(100);
    }
    return consoleStopping() ? kKeyStopped : 0;
  }

  int readLine(char* text, int cap) override {
    setLineMode(true);
    int count = 0;
    bool done = false;
    while (!done) {
      short ready = waitInput();
      if (ready < 0) {
        count = kKeyStopped;
        break;
      }
      char chunk[512];
      ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0 || (n == 0 && (ready & POLLHUP))) {
        inputGone_ = true;  // hung up: wait for the stop
        continue;
      }
      // n == 0 without a hang-up is Ctrl-D: the entry goes on.
      for (ssize_t i = 0; i < n && !done; ++i) {
        if (chunk[i] == '\n') done = true;
        else if (count < cap) text[count++] = chunk[i];
      }
    }
    setLineMode(false);
    if (count == kKeyStopped) return count;
    // The echoed Enter moved the terminal to the next row: go back behind
    // the echoed text, on the row of the input.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < count && col_ + i < kConsoleColumns; ++i) cells_[row_][col_ + i] = text[i];
    int col = col_ + count;
    moveTo(row_, col < kConsoleColumns ? col : kConsoleColumns - 1);
    return count;
  }

  void beep(int, int) override {
    if (!silent_) writeAll("\a", 1);
  }

 private:
  static std::string at(int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  }

  // Plain output: the line break a value printed without one still needs.
  std::string endPlainLine() {
    const bool open = plainLineOpen_;
    plainLineOpen_ = false;
    return open ? "\n" : "";
  }

  void moveTo(int row, int col) {
    row_ = row;
    col_ = col;
    if (ansi_) show(at(row, col));
  }

  // Terminal output, held back while only the size notice shows (the grid
  // copy keeps what it would have drawn).
  void show(const std::string& s) {
    if (!small_) writeAll(s.data(), s.size());
  }

  // The whole grid again, at start, after fg or a resize (the console lock
  // is held); a notice instead while the terminal is too small for it.
  void repaintIfWanted() {
    if (!ansi_ || !repaintWanted.exchange(false)) return;
    struct winsize size;
    const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
    shownRows_ = known && size.ws_row < kConsoleRows ? size.ws_row : kConsoleRows;
    small_ = known && (size.ws_row < kConsoleRows - 1 || size.ws_col < kConsoleColumns);
    std::string s = "\x1b[?25l\x1b[H\x1b[2J";
    if (small_) {
      s += "Please enlarge the terminal to " + std::to_string(kConsoleColumns) + "x" +
           std::to_string(kConsoleRows - 1) + " (now " + std::to_string(size.ws_col) + "x" +
           std::to_string(size.ws_row) + ").";
      writeAll(s.data(), s.size());
      return;
    }
    for (int r = 0; r < shownRows_; ++r) {
      int end = kConsoleColumns;
      while (end > 0 && cells_[r][end - 1] == ' ') --end;
      if (end > 0) s += at(r, 0) + std::string(cells_[r], end);
    }
    s += at(row_, col_);
    if (visible_) s += "\x1b[?25h";
    writeAll(s.data(), s.size());
  }

  void setLineMode(bool lines) {
    lineMode = lines;
    if (!savedModes || consoleHungUp()) return;
    struct termios mode = modeFor(lines);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
  }

  // Waits until the terminal has input: its poll events, or -1 when the
  // program is stopping. Repaints on the way when asked to.
  short waitInput() {
    for (;;) {
      if (consoleStopping()) return -1;
      if (repaintWanted) {
        std::lock_guard<std::mutex> lock(mutex_);
        repaintIfWanted();
      }
      struct pollfd p[2] = {{consoleWakeFd(), POLLIN, 0},
                            {silent_ || inputGone_ ? -1 : STDIN_FILENO, POLLIN, 0}};
      if (poll(p, 2, -1) < 0) continue;
      if (p[0].revents) {
        consoleDrainWake();
        continue;
      }
      if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) return p[1].revents;
      if (p[1].revents) inputGone_ = true;
    }
  }

  // One byte of input within ms (-1: no limit); kKeyStopped at a stop, or
  // when ms pass without input.
  int waitByte(int ms) {
    if (ms >= 0) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return kKeyStopped;
    }
    for (;;) {
      if (ms < 0 && waitInput() < 0) return kKeyStopped;
      unsigned char c;
      ssize_t n = read(STDIN_FILENO, &c, 1);
      if (n == 1) return c;
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A closed or hung-up input never delivers a key: wait for the stop.
      inputGone_ = true;
      if (ms >= 0) return kKeyStopped;
    }
  }

  std::mutex mutex_;
  bool silent_ = false;
  bool ansi_ = false;
  bool inputGone_ = false;  // only the key reader touches it
  bool visible_ = true;
  bool small_ = false;  // the terminal is smaller than the grid less its credit row
  bool plainLineOpen_ = false;  // plain output ended without a line break
  int shownRows_ = kConsoleRows;  // 24 on a terminal of 24 rows
  int row_ = 0, col_ = 0;
  char cells_[kConsoleRows][kConsoleColumns];

 public:
  TerminalConsole() { memset(cells_, ' ', sizeof cells_); }
};

TerminalConsole terminal;

}  // namespace

ConsoleBackend* terminalBackend() { return &terminal; }

bool consoleStartTerminal() { return terminal.start(); }

void consoleEnd() { restoreTerminal(); }

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
