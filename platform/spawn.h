// Running a desktop's tool: an argument vector (no shell), standard input
// from /dev/null, signals at their defaults, a deadline, and a cap on what
// it may print.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

/// The most a tool may print on each of its outputs: far above any
/// desktop's answer (a few hundred kilobytes with dozens of outputs), far
/// below what would strain the machine.
constexpr size_t kMostToolOutput = 8u << 20;

struct ToolRun {
  bool started = false;     // false: startError says why
  bool finished = false;    // false when started: killed at the deadline or for printing too much
  bool overflowed = false;  // killed for printing more than kMostToolOutput (its output dropped)
  int status = 0;           // exit status, or 128 + the signal that ended it
  std::string output;       // standard output, when asked for
  std::string errorOutput;  // standard error
  std::string startError;
};

/// Runs argv (found on PATH) and waits at most `seconds` for it.
ToolRun runTool(const std::vector<std::string>& argv, bool wantOutput, int seconds);

/// Starts argv (found on PATH) to run on its own, beyond the caller's life:
/// in a session of its own, input and outputs on /dev/null (standard output
/// into a pipe whose reading end goes to *output, when asked for), signals
/// at their defaults. Its pid; 0, with *why, when it could not start.
int startProgram(const std::vector<std::string>& argv, std::string* why, int* output = nullptr);
/// Whether the process ends within `milliseconds` (a child of ours is then
/// reaped).
bool endsWithin(int pid, int milliseconds);
/// Ends a process: SIGTERM, SIGKILL after two seconds; a child of ours is
/// reaped.
void endProgram(int pid);

/// The program is stopping: a tool running now gets at most two seconds
/// more, and each later one two seconds, so that a hanging desktop tool
/// never holds the stop long. Async-signal-safe.
void toolsForStop();
