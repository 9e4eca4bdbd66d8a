#include "renderer/state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/spawn.h"

Settings settings;
std::atomic<uint8_t> quitRequested{0};

void requestQuit() {
  quitRequested = 1;
  toolsForStop();
}
std::atomic<uint8_t> creatingImage{0};
HEV refreshEvent = 0;
HMTX settingsMutex = 0;
std::atomic<const char*> desktopProblem{nullptr};
int32_t screenWidth = 0;
int32_t screenHeight = 0;
int32_t pictureWidth = 0;
int32_t pictureHeight = 0;
int32_t pictureMargin = 0;
HOBJECT desktopObject = 0;
uint8_t* frameBuffer = nullptr;
std::string imageDirectory;
std::string keptImagePath;
std::string imagePath;
uint8_t imageCounter = 0;
double ambientFactor = 0;
double lightFactor = 0;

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
