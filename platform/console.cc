// The console services, forwarded to the backend in use.
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

ConsoleBackend* terminalBackend();

namespace {
// Null until consoleUse or the first consoleBackend() call sets it.
ConsoleBackend* current = nullptr;
std::atomic<bool> stopping{false};
// Stays set once raised: consoleResetStop clears only stopping.
std::atomic<bool> hungUp{false};

// The self-pipe that wakes key readers; made before any signal handler or
// thread can use it.
struct WakePipe {
  int fds[2] = {-1, -1};
  WakePipe() {
    // Non-blocking, so that a full pipe cannot hold up a signal handler and draining ends when the
    // pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
  }
} wakePipe;
}  // namespace

void consoleWake() {
  // A signal handler may interrupt code that is about to look at errno.
  int saved = errno;
  char c = 1;
  if (write(wakePipe.fds[1], &c, 1) < 0) {
    // full: the reader is awake already
  }
  errno = saved;
}

void consoleInterrupt(bool hangUp) {
  // Both flags are set before the wake, hungUp first: whoever sees this stop also sees the
  // hang-up.
  if (hangUp) hungUp = true;
  stopping = true;
  consoleWake();
}

bool consoleStopping() { return stopping; }

void consoleDrainWake() {
  char buf[64];
  while (read(wakePipe.fds[0], buf, sizeof buf) > 0) {
  }
}

void consoleResetStop() {
  // Cleared before the drain, so an interrupt that lands between the two still leaves stopping
  // set.
  stopping = false;
  consoleDrainWake();
}

bool consoleHungUp() { return hungUp; }
int consoleWakeFd() { return wakePipe.fds[0]; }

// The pointer is kept, not owned; null brings the terminal back at the next use.
void consoleUse(ConsoleBackend* backend) { current = backend; }

ConsoleBackend& consoleBackend() {
  if (current == nullptr) current = terminalBackend();
  return *current;
}

int VioWrtCharStr(const char* text, int len, int row, int col, int) {
  consoleBackend().writeAt(text, len, row, col);
  return 0;
}

int VioSetCurPos(int row, int col, int) {
  consoleBackend().setCursor(row, col);
  return 0;
}

int VioGetCurPos(int* row, int* col, int) {
  consoleBackend().cursor(row, col);
  return 0;
}

int VioSetCurType(const VIOCURSORINFO* info, int) {
  consoleBackend().setCursorVisible(info->attr != -1);
  return 0;
}

int VioScrollDn(int top, int left, int bottom, int right, int lines,
                const uint8_t*, int) {
  int last = bottom < kConsoleRows - 1 ? bottom : kConsoleRows - 1;
  // With top 5 and bottom 30, last is 24: 20 or more lines clear the 20 rows, fewer do nothing.
  if (lines >= last - top + 1) consoleBackend().clearRect(top, left, last, right);
  return 0;
}

int KbdCharIn(KBDKEYINFO* key, int, int) {
  int c = consoleBackend().readKey();
  // Cast as it is, kKeyStopped (-1) would read as character 255.
  key->chChar = static_cast<uint8_t>(c == kKeyStopped ? 0 : c);
  return c == kKeyStopped ? ERROR_INTERRUPTED : 0;
}

int KbdStringIn(char* text, STRINGINBUF* buf, int, int) {
  int n = consoleBackend().readLine(text, buf->cb);
  buf->cchIn = static_cast<uint16_t>(n == kKeyStopped ? 0 : n);
  return n == kKeyStopped ? ERROR_INTERRUPTED : 0;
}

int KbdSetStatus(const KBDINFO*, int) { return 0; }

int conPrintf(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  // Equality does not fit, as the terminator needs a byte: 255 characters are the most small can
  // hold.
  if (static_cast<size_t>(n) < sizeof small) {
    consoleBackend().print(small, n);
    return n;
  }
  std::vector<char> big(n + 1);
  // The first vsnprintf used up args, so they are started again.
  va_start(args, format);
  vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  consoleBackend().print(big.data(), n);
  return n;
}

bool consoleInteractive() { return consoleBackend().interactive(); }

bool holdOnError = false;

void holdIfAsked() {
  // Without a terminal nobody could press Enter, so there is no wait.
  if (!holdOnError || !standardInputIsTerminal()) return;
  fputs("Press Enter to close.", stdout);
  fflush(stdout);
  char line[64];
  if (!fgets(line, sizeof line, stdin)) return;  // end of input closes too
}

void fatalError(const char* message) {
  // The terminal is given back first, so that the message lands on the main screen and outlasts
  // the program.
  consoleEnd();
  // Without a terminal the message goes where a session logs it.
  fprintf(consoleInteractive() ? stdout : stderr, "%s\n", message);
  fflush(stdout);
  holdIfAsked();
  std::_Exit(1);  // no exit handlers: other threads still run
}
