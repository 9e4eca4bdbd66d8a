#include <cstdio>
#include <cstring>
#include <string>

#include "installer/makdsk.h"
#include "installer/objects.h"

namespace {

// Reads the next line of the item; a NUL byte would silently cut it short,
// so such a line is shown as an error.
void readItemLine() {
  setupFile.readLine(buffer, 255);
  if (setupFile.heldNul()) displayItemError();
}

// The current directory as setup text: ";" and "^" are escaped so that a
// directory holding them stays one value.
std::string setupCurdir() {
  std::string text;
  for (char c : curdir) {
    if (c == ';' || c == '^') text += '^';
    text += c;
  }
  return text;
}

}  // namespace

void createItem(char folder) {
  // Growing strings: no location or setup string is too long.
  std::string where, name, setup;

  readItemLine();
  upperCase(buffer);
  if (strpbrk(buffer, "<> ")) {
    printf("%s", kSeparator);
    printf("The destination CAN NOT have a <, nor a >, nor can it have a space in it\n\n");
    displayItemError();
  }
  where = std::string("<") + buffer + ">";

  readItemLine();
  for (char* p = buffer; *p; ++p)
    if (*p == '`') *p = '\n';
  name = buffer;

  readItemLine();
  upperCase(buffer);
  uint32_t mode;
  if (strcmp(buffer, "REPLACE") == 0) {
    mode = CO_REPLACEIFEXISTS;
  } else if (strcmp(buffer, "SKIP") == 0) {
    mode = CO_FAILIFEXISTS;
  } else {
    printf("%s", kSeparator);
    printf("Choices are replace and skip.");
    displayItemError();
  }

  while (!setupFile.eof()) {
    readItemLine();
    if (buffer[0] == '\0' || buffer[0] == '-') break;
    for (const char* p = buffer; *p; ++p) {
      if (*p == '~') setup += setupCurdir();
      else setup += *p;
    }
    setup += ';';
  }
  if (!setup.empty()) setup.pop_back();

  HOBJECT hObject = WinCreateObject(folder ? "wpFolder" : "wpProgram", name.c_str(), setup.c_str(),
                                    where.c_str(), mode);
  if (hObject == 0 && !objectsProblem().empty()) {  // no object could be made: stop here
    printf("%s%s\n\n", kSeparator, objectsProblem().c_str());
    displayItemError();
  }
  if (hObject == 0 && mode == CO_REPLACEIFEXISTS) {
    printf("%s", kSeparator);
    printf("An error occured while creating the object:");
  }
  printf(folder ? "\nFolder Created:" : "\nProgram Item Created:");
  printf("\n%s\n", name.c_str());
}
