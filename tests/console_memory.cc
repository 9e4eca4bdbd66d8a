/*
 * Keeps a character grid, a cursor and two input queues behind one mutex, so a test can push input
 * and inspect the screen while another thread runs console code. A push or a read notifies
 * changed_, which wakes a reader waiting for input or a test waiting for the queues to drain. put
 * and waitInput expect the caller to hold the mutex already; it is not recursive, so they must not
 * lock it again.
 */
#include "console_memory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

MemoryConsole::MemoryConsole() { memset(cells_, ' ', sizeof cells_); }

// Text is clipped, not wrapped, and the cursor stays put: four characters at column 78 leave two,
// and at column -2 the first two are dropped.
void MemoryConsole::writeAt(const char* text, int len, int row, int col) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row < 0 || row >= kConsoleRows) return;
  for (int i = 0; i < len && col + i < kConsoleColumns; ++i)
    if (col + i >= 0) cells_[row][col + i] = text[i];
}

void MemoryConsole::setCursor(int row, int col) {
  std::lock_guard<std::mutex> lock(mutex_);
  row_ = row;
  col_ = col;
}

void MemoryConsole::cursor(int* row, int* col) {
  std::lock_guard<std::mutex> lock(mutex_);
  *row = row_;
  *col = col_;
}

void MemoryConsole::setCursorVisible(bool visible) {
  std::lock_guard<std::mutex> lock(mutex_);
  visible_ = visible;
}

void MemoryConsole::clearRect(int top, int left, int bottom, int right) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int r = std::max(top, 0); r <= bottom && r < kConsoleRows; ++r)
    for (int c = std::max(left, 0); c <= right && c < kConsoleColumns; ++c) cells_[r][c] = ' ';
}

// One character at the cursor; a line feed goes to column 0 of the next row,
// and the bottom row scrolls the grid up like a terminal.
void MemoryConsole::put(char c) {
  if (c != '\n') {
    if (row_ >= 0 && row_ < kConsoleRows && col_ >= 0 && col_ < kConsoleColumns)
      cells_[row_][col_] = c;
    // Filling column 79 makes col_ 80 and falls through to the line-feed path, so the wrap comes
    // at once, not with the next character.
    if (++col_ < kConsoleColumns) return;
  }
  col_ = 0;
  if (++row_ < kConsoleRows) return;
  row_ = kConsoleRows - 1;
  memmove(cells_[0], cells_[1], sizeof cells_ - kConsoleColumns);
  memset(cells_[kConsoleRows - 1], ' ', kConsoleColumns);
}

void MemoryConsole::print(const char* text, size_t len) {
  // Held for the whole text, so a writeAt from another thread cannot land between its characters.
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < len; ++i) put(text[i]);
}

// Signal handlers cannot notify a condition variable: look at the stop
// flag every few milliseconds.
bool MemoryConsole::waitInput(std::unique_lock<std::mutex>& lock, bool lines) {
  for (;;) {
    // Stopping wins over queued input, which then stays unread.
    if (consoleStopping()) return false;
    if (lines ? !lines_.empty() : !keys_.empty()) return true;
    changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

int MemoryConsole::readKey() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waitInput(lock, false)) return kKeyStopped;
  int key = keys_.front();
  keys_.pop_front();
  changed_.notify_all();
  return key;
}

int MemoryConsole::readLine(char* text, int cap) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waitInput(lock, true)) return kKeyStopped;
  std::string line = lines_.front();
  lines_.pop_front();
  changed_.notify_all();
  // Echo as a terminal would; after Enter the cursor stays behind the text.
  int row = row_;
  for (char c : line) put(c);
  row_ = std::min(row, kConsoleRows - 1);
  // At most cap bytes are copied, with no terminating null; a longer line is still echoed in full
  // and its rest is lost.
  int n = std::min<int>(line.size(), cap);
  memcpy(text, line.data(), n);
  return n;
}

void MemoryConsole::beep(int frequency, int milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  beeps_.emplace_back(frequency, milliseconds);
}

void MemoryConsole::pushKey(int key) {
  std::lock_guard<std::mutex> lock(mutex_);
  keys_.push_back(key);
  changed_.notify_all();
}

void MemoryConsole::pushLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(line);
  changed_.notify_all();
}

void MemoryConsole::waitInputTaken() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Empty queues mean the input was taken, not that a key was already acted on; there is no
  // timeout.
  changed_.wait(lock, [this] { return keys_.empty() && lines_.empty(); });
}

size_t MemoryConsole::pendingKeys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keys_.size();
}

// Writes to the grid notify nobody, so this polls; the first look comes before the deadline test,
// so a timeout of 0 still checks once.
bool MemoryConsole::waitForText(int row, int col, const std::string& text, int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (this->row(row).compare(col, text.size(), text) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::string MemoryConsole::row(int r) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::string(cells_[r], kConsoleColumns);
}

std::string MemoryConsole::screen() const {
  std::string out;
  for (int r = 0; r < kConsoleRows; ++r) {
    std::string line = row(r);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

int MemoryConsole::cursorRow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return row_;
}

int MemoryConsole::cursorColumn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return col_;
}

bool MemoryConsole::cursorVisible() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return visible_;
}

std::vector<std::pair<int, int>> MemoryConsole::beeps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return beeps_;
}
