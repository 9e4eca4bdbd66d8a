// Running a desktop's tool: an argument vector (no shell), standard input
// from /dev/null, signals at their defaults, and a deadline.
#pragma once
#include <string>
#include <vector>

struct ToolRun {
  bool started = false;     // false: startError says why
  bool finished = false;    // false when started: killed at the deadline
  int status = 0;           // exit status, or 128 + the signal that ended it
  std::string output;       // standard output, when asked for
  std::string errorOutput;  // standard error
  std::string startError;
};

/// Runs argv (found on PATH) and waits at most `seconds` for it.
ToolRun runTool(const std::vector<std::string>& argv, bool wantOutput, int seconds);

/// The program is stopping: a tool running now gets at most two seconds
/// more, and each later one two seconds, so that a hanging desktop tool
/// never holds the stop long. Async-signal-safe.
void toolsForStop();
