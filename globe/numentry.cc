#include "globe/numentry.h"

#include "platform/console.h"
#include "platform/system.h"

int32_t readNumber(int row, int col) {
  for (;;) {
    VioSetCurPos(row, col, 0);
    const KBDINFO lineMode = {10, 0x0009};  // echo, ASCII line mode
    KbdSetStatus(&lineMode, 0);
    char text[256];
    STRINGINBUF input = {255, 0};
    if (KbdStringIn(text, &input, 0, 0) != 0) return 0;  // stopping: the caller drops it

    const char* problem = nullptr;
    const bool negative = input.cchIn > 0 && text[0] == '-';
    int32_t value = 0;
    // The length is judged first: the sign counts among the five.
    if (input.cchIn > 5) {
      problem = "Number out of range";
    } else {
      for (int i = negative ? 1 : 0; i < input.cchIn; ++i) {
        if (text[i] < '0' || text[i] > '9') {
          problem = "It is not a number ";
          break;
        }
        value = value * 10 + (text[i] - '0');
      }
    }
    if (!problem) return negative ? -value : value;
    DosBeep(2000, 100);
    VioWrtCharStr("                              ", 30, row, col, 0);
    VioWrtCharStr(problem, 19, row + 2, 0, 0);
  }
}
