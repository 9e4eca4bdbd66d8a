// globe's own console routines on top of the console services.
#pragma once

/// Blanks the whole 80 x 25 grid; the cursor stays where it is.
void clearScreen();
/// Prints "Press any key to continue" three rows below the cursor and waits
/// for a key, which is thrown away.
void pressAnyKey();
