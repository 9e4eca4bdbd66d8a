/*
 * Blanks the console grid and holds a message until a key is pressed.
 */
#include "globe/screen.h"

#include "platform/console.h"

void clearScreen() {
  static const uint8_t blank[2] = {' ', 0x07};
  VioScrollDn(0, 0, 25, 79, 25, blank, 0);
}

void pressAnyKey() {
  conPrintf("\n\n\nPress any key to continue");
  KBDKEYINFO key;
  KbdCharIn(&key, 0, 0);
}
