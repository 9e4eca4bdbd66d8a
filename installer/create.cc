#include <cstdio>
#include <cstring>
#include <string>

#include "installer/makdsk.h"
#include "platform/objects.h"

void createItem(char folder) {
  // Growing strings: no location or setup string is too long.
  std::string where, name, setup;

  setupFile.readLine(buffer, 255);
  upperCase(buffer);
  if (strpbrk(buffer, "<> ")) {
    printf("%s", kSeparator);
    printf("The destination CAN NOT have a <, nor a >, nor can it have a space in it\n\n");
    displayItemError();
  }
  where = std::string("<") + buffer + ">";

  setupFile.readLine(buffer, 255);
  for (char* p = buffer; *p; ++p)
    if (*p == '`') *p = '\n';
  name = buffer;

  setupFile.readLine(buffer, 255);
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
    setupFile.readLine(buffer, 255);
    if (buffer[0] == '\0' || buffer[0] == '-') break;
    for (const char* p = buffer; *p; ++p) {
      if (*p == '~') setup += curdir;
      else setup += *p;
    }
    setup += ';';
  }
  if (!setup.empty()) setup.pop_back();

  HOBJECT hObject = WinCreateObject(folder ? "wpFolder" : "wpProgram", name.c_str(), setup.c_str(),
                                    where.c_str(), mode);
  if (hObject == 0 && mode == CO_REPLACEIFEXISTS) {
    printf("%s", kSeparator);
    printf("An error occured while creating the object:");
  }
  printf(folder ? "\nFolder Created:" : "\nProgram Item Created:");
  printf("\n%s\n", name.c_str());
}
