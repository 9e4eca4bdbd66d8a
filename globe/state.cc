#include "globe/state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/spawn.h"


void requestQuit() {
  quitRequested = 1;
  toolsForStop();
}
std::atomic<uint8_t> creatingImage{0};
HEV refreshEvent = 0;
HMTX settingsMutex = 0;
std::atomic<const char*> desktopProblem{nullptr};
HOBJECT desktopObject = 0;
std::string imageDirectory;
std::string keptImagePath;
std::string imagePath;
uint8_t imageCounter = 0;

bool holdOnError = false;

void holdIfAsked() {
  if (!holdOnError || !standardInputIsTerminal()) return;
  fputs("Press Enter to close.", stdout);
  fflush(stdout);
  char line[64];
  if (!fgets(line, sizeof line, stdin)) return;  // end of input closes too
}

void fatalError(const char* message) {
  consoleEnd();
  // Without a terminal the message goes where a session logs it.
  fprintf(consoleInteractive() ? stdout : stderr, "%s\n", message);
  fflush(stdout);
  holdIfAsked();
  std::_Exit(1);  // no exit handlers: other threads still run
}
