// globe --render: one picture for a given time, without the image cycle.
#pragma once
#include <ctime>

/// Carries out "--render FILE [--at TIME] [--size WxH]" (argv[1] is
/// "--render") and returns the exit status: 0 written, 1 a bad time, size
/// or file, 2 a usage error.
int renderOnce(int argc, char** argv);

/// Reads "YYYY-MM-DDTHH:MM[:SS]" in Universal Time, with "Z" or "+00:00"
/// or nothing after it; false for anything else or a date that does not
/// exist.
bool parseUniversalTime(const char* text, time_t* seconds);
