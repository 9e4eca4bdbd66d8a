// Number entry: a value typed into a field at a fixed place of the console.
#pragma once
#include <cstdint>

/// Reads a line at (row, col) until it is a well-formed number: an optional
/// minus sign and digits, five characters at most. A malformed line gets a
/// 2000 Hz beep, the field blanked and "It is not a number " or "Number out
/// of range" at column 0 two rows below, and another try. Enter alone is 0.
/// Returns -9999..99999; the cursor is left on the field's row.
int32_t readNumber(int row, int col);
