/*
 * Defines globe's shared state, bundles part of it into the Picture that drawing works from, and
 * carries out the stop request.
 */
#include "globe/state.h"

#include "platform/spawn.h"

Settings settings;
Looks looks;
Maps maps;
int32_t screenWidth = 0;
int32_t screenHeight = 0;
std::atomic<uint8_t> quitRequested{0};

Picture currentPicture() {
  Picture p;
  p.settings = settings;
  p.looks = looks;
  // Maps and the quit flag go in by address, so later changes to them show through a Picture
  // already taken; settings and looks are copies.
  p.dayMap = &maps.day;
  p.nightMap = &maps.night;
  p.cloudMap = &maps.cloud;
  p.screenHeight = screenHeight;
  p.quitRequested = &quitRequested;
  return p;
}

void requestQuit() {
  quitRequested = 1;
  toolsForStop();
}
std::atomic<uint8_t> creatingImage{0};
std::atomic<uint8_t> screenLocked{0};
std::atomic<uint8_t> pictureAsked{0};
HEV refreshEvent = 0;
HMTX settingsMutex = 0;
std::atomic<const char*> desktopProblem{nullptr};
std::atomic<uint8_t> upgraded{0};
HOBJECT desktopObject = 0;
std::string imageDirectory;
std::string keptImagePath;
std::string imagePath;
uint8_t imageCounter = 0;
