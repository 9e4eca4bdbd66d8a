/*
 * Runs the script one line at a time through the global buffer, which the main loop, createItem
 * and displayItemError share. The loop finds a header, and createItem reads on from there in the
 * same open file. Objects are noted in memory while they are made, so both the normal end and the
 * error exit call saveObjects; without it a later --remove would not know them.
 */
#include "installer/makdsk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/install.h"
#include "installer/objects.h"

char buffer[256];
int32_t currentItem = 0;
_fReadByEnter setupFile;
std::string curdir;

const char kSeparator[] =
    "\n-------------------------------MAKDSK.EXE------------------------------\n";

namespace {

// MAK.DSK here, or for an installed MAKDSK started where there is none, the
// installed one (its objects then start in the per-user directory).
std::string script = "MAK.DSK";

}  // namespace

void upperCase(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

void displayItemError() {
  saveObjects();  // what was made before stays known
  printf("MAKDSK does not know what to do with:\n\n%s", buffer);
  setupFile.close();
  setupFile.open(script.c_str());
  // Finds the item again by counting headers from the top: with currentItem 2 the loop stops with
  // the second header in buffer, which is then printed with its lines.
  for (int32_t headers = 0; headers < currentItem && !setupFile.eof();) {
    setupFile.readLine(buffer, 255);
    if (buffer[0] == '-') ++headers;
  }
  printf("\n\n%s", buffer);
  while (!setupFile.eof()) {
    setupFile.readLine(buffer, 255);
    if (buffer[0] == '-') break;
    printf("\n%s", buffer);
  }
  printf("\n\n MAKDSK is exiting to prevent any further errors");
  fflush(stdout);
  exit(1);
}

int makdskMain() {
  printf("MakDsk v1.1\nCreates the Heliorama desktop objects from MAK.DSK");
  std::string why;
  if (!enterUserDirectory(script.c_str(), &why)) {
    printf("\n\n%s\n", why.c_str());
    return 1;
  }
  if (!isRegularFile(script.c_str()) && !installedDataDir().empty()) script = installedDataDir() + "/MAK.DSK";
  curdir = currentDirectory();
  // Text after a tilde usually brings its own slash; the root directory stays "/".
  if (curdir.size() > 1 && curdir.back() == '/') curdir.pop_back();

  const bool present = isRegularFile(script.c_str());
  if (present) setupFile.open(script.c_str());
  // Before the first read eof() is 1 only after a failed open, so an empty file passes here. A
  // reader never opened gives 0, hence the separate test of present.
  if (!present || setupFile.eof()) {
    printf("\n\nThe file MAK.DSK is missing or is in use by another\n"
           "process.  Please correct error and try again.\n\n");
    return 1;
  }

  while (!setupFile.eof()) {
    setupFile.readLine(buffer, 255);
    if (buffer[0] == '-') break;
    printf("\n%s", buffer);
  }
  printf("%s", kSeparator);

  while (!setupFile.eof()) {
    if (buffer[0] == '-') {
      // Counted before the header is checked, so that displayItemError shows this item and not the
      // one before.
      ++currentItem;
      upperCase(buffer);
      if (setupFile.heldNul()) displayItemError();
      if (strcmp(buffer, "-FOLDER") == 0) createItem(1);
      else if (strcmp(buffer, "-PROGRAM") == 0) createItem(0);
      else displayItemError();
    } else {
      // Reached only when buffer holds no header, which skips remarks after an item. A header left
      // there by createItem is handled without another read, or its item would be lost.
      setupFile.readLine(buffer, 255);
    }
  }
  setupFile.close();
  if (!saveObjects()) {
    printf("%sThe objects were made, but their list could not be written (%s).\n", kSeparator,
           objectRegistryPath().c_str());
    return 1;
  }
  return 0;
}

// Objects that stay are only listed and do not change the status.
int removeMain() {
  std::vector<std::string> removed, kept;
  if (!removeObjects(&removed, &kept)) {
    const std::string problem = objectsProblem();
    fprintf(stderr, "MAKDSK: nothing removed: %s\n",
            problem.empty() ? ("cannot use " + objectRegistryPath()).c_str() : problem.c_str());
    return 1;
  }
  for (const std::string& path : removed) printf("Removed: %s\n", path.c_str());
  for (const std::string& path : kept) printf("Kept (not empty, or not MAKDSK's): %s\n", path.c_str());
  if (removed.empty() && kept.empty()) printf("MAKDSK made nothing that is still there.\n");
  return 0;
}
