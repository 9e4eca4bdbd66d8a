// An in-memory 80 x 25 console for tests: a cell grid, a cursor, scripted
// keys and lines that a reader waits for, and a record of the beeps.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"

class MemoryConsole : public ConsoleBackend {
 public:
  MemoryConsole();

  void writeAt(const char* text, int len, int row, int col) override;
  void setCursor(int row, int col) override;
  void cursor(int* row, int* col) override;
  void setCursorVisible(bool visible) override;
  void clearRect(int top, int left, int bottom, int right) override;
  void print(const char* text, size_t len) override;
  int readKey() override;
  int readLine(char* text, int cap) override;
  void beep(int frequency, int milliseconds) override;

  /// Queues a key for readKey.
  void pushKey(int key);
  /// Queues a typed line (without Enter) for readLine.
  void pushLine(const std::string& line);
  /// Blocks until every queued key and line has been read.
  void waitInputTaken();
  /// Keys queued and not yet read.
  size_t pendingKeys() const;
  /// Waits up to timeoutMs for text to stand at (row, col); true if it does.
  bool waitForText(int row, int col, const std::string& text, int timeoutMs = 5000) const;

  /// The 80 characters of a row.
  std::string row(int r) const;
  /// All rows, right-trimmed, joined with line feeds.
  std::string screen() const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const;
  std::vector<std::pair<int, int>> beeps() const;

 private:
  void put(char c);
  bool waitInput(std::unique_lock<std::mutex>& lock, bool lines);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  char cells_[kConsoleRows][kConsoleColumns];
  int row_ = 0, col_ = 0;
  bool visible_ = true;
  std::deque<int> keys_;
  std::deque<std::string> lines_;
  std::vector<std::pair<int, int>> beeps_;
};
