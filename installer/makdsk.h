// MAKDSK's program-wide values and routines.
//
// MAK.DSK, the object script: an introduction (every line before the first
// line that begins with "-"), then items of these lines:
//   -FOLDER or -PROGRAM   (any case)
//   location              object id without the angle brackets: WP_DESKTOP
//   title                 a grave accent (`) breaks the title into lines
//   REPLACE or SKIP       (any case)
//   setup lines           KEY=VALUE settings, joined with ";"; a tilde (~)
//                         stands for the current directory; they end at an
//                         empty line (remarks may follow it), the next
//                         header or the end of the file
#pragma once
#include <cstdint>
#include <string>

#include "installer/fileentr.h"

extern char buffer[256];        // the current script line
extern int32_t currentItem;     // item headers met so far
extern _fReadByEnter setupFile;
extern std::string curdir;      // the current directory, without a final "/"

extern const char kSeparator[];

/// Upper-cases the ASCII letters a to z only.
void upperCase(char* s);

/// Creates the object of the item whose header is in buffer (folder 1 or
/// program 0) from the lines that follow; leaves in buffer the line that
/// ended its setup lines.
void createItem(char folder);

/// Shows the line at fault and the lines of the item under work, then ends
/// MAKDSK with status 1.
[[noreturn]] void displayItemError();

/// Runs MAKDSK in the current directory; returns the exit status.
int makdskMain();

/// MAKDSK --remove: takes back every object MAKDSK made; the exit status.
int removeMain();
