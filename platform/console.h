// Text console of the programs: an 80 x 25 grid at the terminal's top-left
// corner, under the old keyboard and video service names. Every operation is
// carried out whole under one console lock, so positioned writes from one
// thread never move the cursor that another thread prints or reads at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;

struct VIOCURSORINFO {
  int16_t yStart;
  int16_t cEnd;
  int16_t cx;
  int16_t attr;  // -1 hides the cursor
};

struct KBDKEYINFO {
  uint8_t chChar;  // character code; 0 for keys without one (arrows, F-keys)
};

struct STRINGINBUF {
  uint16_t cb;     // capacity of the text buffer
  uint16_t cchIn;  // characters read, without the Enter
};

struct KBDINFO {
  uint16_t cb;
  uint16_t fsMask;
};

/// Writes len characters from (row, col) rightwards; the cursor is untouched.
int VioWrtCharStr(const char* text, int len, int row, int col, int hvio);
/// Places the cursor for the formatted output and line input that follow.
int VioSetCurPos(int row, int col, int hvio);
/// Where the cursor stands now.
int VioGetCurPos(int* row, int* col, int hvio);
/// Shows or hides the cursor (attr -1 hides).
int VioSetCurType(const VIOCURSORINFO* info, int hvio);
/// Scrolls the rectangle down; only a scroll by its whole height (a clear)
/// is needed here. The cursor does not move.
int VioScrollDn(int top, int left, int bottom, int right, int lines,
                const uint8_t cell[2], int hvio);
constexpr int ERROR_INTERRUPTED = 95;

/// Waits for one key, without echo. Special keys give code 0. Returns
/// ERROR_INTERRUPTED (and code 0) once the program is stopping.
int KbdCharIn(KBDKEYINFO* key, int wait, int hkbd);
/// Reads an edited, echoed line up to Enter; at most buf->cb characters kept.
/// The cursor stays on the row of the input. Ctrl-D is ignored. Returns
/// ERROR_INTERRUPTED (and no text) once the program is stopping.
int KbdStringIn(char* text, STRINGINBUF* buf, int wait, int hkbd);
/// Line mode for the next KbdStringIn (echo and editing are always on here).
int KbdSetStatus(const KBDINFO* info, int hkbd);

/// Formatted output at the cursor, unbuffered (printf directives).
int conPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Where the console operations go: the real terminal or a test console.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual void writeAt(const char* text, int len, int row, int col) = 0;
  virtual void setCursor(int row, int col) = 0;
  virtual void cursor(int* row, int* col) = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual void clearRect(int top, int left, int bottom, int right) = 0;
  virtual void print(const char* text, size_t len) = 0;
  /// One key; kKeyStopped once consoleStopping().
  virtual int readKey() = 0;
  /// Reads one line into text (capacity cap); returns the count kept, or
  /// kKeyStopped once consoleStopping().
  virtual int readLine(char* text, int cap) = 0;
  virtual void beep(int frequency, int milliseconds) = 0;
  /// False when nobody can see the screen or press a key.
  virtual bool interactive() const { return true; }
};

constexpr int kKeyStopped = -1;

/// Async-signal-safe: wakes every key read, which from now on returns at
/// once (the program is stopping). With hangUp the terminal is gone:
/// nothing more is written to it.
void consoleInterrupt(bool hangUp);
bool consoleStopping();
/// Forgets an earlier stop: key reads wait again (a new run in one process).
void consoleResetStop();
bool consoleHungUp();
/// Readable when consoleInterrupt() or a terminal event wants a key reader
/// awake; consoleDrainWake() empties it.
int consoleWakeFd();
void consoleDrainWake();
/// Async-signal-safe: wakes the key reader without stopping it.
void consoleWake();

/// Makes backend the console of this process (the terminal by default).
void consoleUse(ConsoleBackend* backend);
ConsoleBackend& consoleBackend();

/// Takes over the terminal when standard input is one: alternate screen,
/// raw keys; restores it at exit, on a fatal error and on a signal that ends
/// the process; gives it back on Ctrl-Z and takes it again (repainted) on
/// fg; repaints on a resize. Without a terminal the console is silent (no
/// output, no keys): returns false then.
bool consoleStartTerminal();
/// False when the console is silent (no terminal on standard input).
bool consoleInteractive();
/// True when standard input is a terminal (a person may answer there).
bool standardInputIsTerminal();
/// Gives the terminal back as it was (mode, cursor, main screen). Idempotent.
void consoleEnd();

/// Set by --hold: a launcher's terminal window, which closes when the
/// program ends, keeps a failure's message until Enter is pressed.
extern bool holdOnError;
/// Waits for Enter when holdOnError is set and there is a terminal.
void holdIfAsked();
/// Ends the program at once after a fatal error (a map or city list that
/// cannot be read, memory that cannot be had): the terminal given back, the
/// message printed (on standard error without a terminal, where a session
/// logs it), exit status 1.
[[noreturn]] void fatalError(const char* message);
