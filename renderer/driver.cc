/*
 * Runs globe from start-up to stop. globeMain creates the named event and mutex, loads settings
 * and map, starts the panel thread and then stays in runImageCycle on the main thread. Each round
 * composes a frame under settingsMutex, writes it, hands its path to the desktop and sleeps on
 * refreshEvent. A signal sets quitRequested and posts that same event, so a stop leaves through
 * the ordinary wake-up and globeMain can clean up after the cycle.
 */
#include "renderer/driver.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/console.h"
#include "platform/system.h"
#include "renderer/backdrop.h"
#include "renderer/bitmap.h"
#include "renderer/earthmap.h"
#include "renderer/globe.h"
#include "renderer/panel.h"
#include "renderer/screen.h"
#include "renderer/state.h"

std::string chooseImageDirectory() {
  std::string dir;
  const char* tmp = getenv("GLOBETMP");
  if (tmp && *tmp) {
    dir = tmp;
  } else {
    // With a null buffer getcwd allocates the result, hence the free below, which accepts the null
    // of a failed call. Either way dir is not empty, as back() requires.
    char* cwd = getcwd(nullptr, 0);
    dir = cwd ? cwd : ".";
    free(cwd);
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}

void buildImageNames() {
  // A counter of 137 gives the name ZGLOB137.BMP; a uint8_t never needs a fourth digit.
  const char digits[] = {static_cast<char>('0' + imageCounter / 100),
                         static_cast<char>('0' + imageCounter % 100 / 10),
                         static_cast<char>('0' + imageCounter % 10), 0};
  imagePath = imageDirectory + "ZGLOB" + digits + ".BMP";
  backgroundSetup = "BACKGROUND=" + imagePath;
  ++imageCounter;  // 255 wraps to 0
}

void composeFrame() {
  // This overwrites the whole frame, so it must come before anything else is drawn.
  fillBackground();
  if (settings.paintStars == 1) drawStars();
  computeSunGeometry();
  buildImageNames();
  drawGlobe();
  if (settings.cityDiameter != 0) drawCityMarkers();
}

void terminationHandler(int) {
  HEV hev = 0;
  DosOpenEventSem(kRefreshEventName, &hev);
  // Set before the post, because the cycle tests the flag as soon as it wakes.
  quitRequested = 1;
  DosPostEventSem(hev);
  DosCloseEventSem(hev);
}

namespace {

// The first reason the wallpaper cannot change, shown once and kept.
void reportDesktopProblem(const std::string& problem) {
  if (desktopProblem) return;
  std::string line = problem.substr(0, 80);
  // The copy is never freed, since the panel may read the pointer at any time.
  desktopProblem = strdup(line.c_str());
  VioWrtCharStr(line.c_str(), static_cast<int>(line.size()), 9, 0, 0);
}

// Read without the mutex: the panel may be showing a prompt at the stop.
bool keepsLastImage() {
  return std::atomic_ref<uint8_t>(settings.modeFlags).load() & saveOnExit;
}

void* panelEntry(void*) {
  // Signals belong to the main thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  controlPanelThread();
  return nullptr;
}

bool startPanel() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  // Nothing joins the panel thread, so it is detached.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  bool ok = pthread_create(&thread, &attr, panelEntry, nullptr) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

void installTerminationHandler() {
  struct sigaction action = {};
  action.sa_handler = terminationHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void runImageCycle() {
  for (;;) {
    if (quitRequested) return;
    // Held until the image is written and handed over, so that one image is made from one set of
    // settings.
    DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);
    ambientFactor = settings.ambientLight / 100.0;
    // An intensity of 99 gives a factor of 1.0, whereas ambient light reaches 1.0 at 100.
    lightFactor = settings.lightIntensity / 99.0;
    creatingImage = 1;
    VioWrtCharStr("Status: creating image. Please wait.", 36, 11, 22, 0);
    composeFrame();
    writeImageFile(screenWidth, screenHeight);
    if (desktopObject && !WinSetObjectData(desktopObject, backgroundSetup.c_str()))
      reportDesktopProblem("Wallpaper not changed: " + desktopError());
    creatingImage = 0;
    VioWrtCharStr("          Status: sleeping          ", 36, 11, 22, 0);
    DosReleaseMutexSem(settingsMutex);

    DosWaitEventSem(refreshEvent, SEM_INDEFINITE_WAIT);
    // Reset only after the wait: a post that arrives while an image is being made stays pending
    // and starts the next round at once.
    DosResetEventSem(refreshEvent, nullptr);
    // The file stays on disk while its picture is on show and goes only at the next wake-up. At a
    // stop it may be renamed instead, out of the numbered names.
    if (quitRequested && keepsLastImage())
      rename(imagePath.c_str(), keptImagePath.c_str());
    else
      unlink(imagePath.c_str());
  }
}

}  // namespace

int globeMain() {
  settings.cityDiameter = 1;
  creatingImage = 0;
  // The names are system-wide: a second copy cannot create them.
  if (DosCreateEventSem(kRefreshEventName, &refreshEvent, 0, false) == ERROR_DUPLICATE_NAME ||
      DosCreateMutexSem(kSettingsMutexName, &settingsMutex, 0, false) == ERROR_DUPLICATE_NAME) {
    printf("globe is already running; only one copy can run at a time.\n");
    return 1;
  }
  DosResetEventSem(refreshEvent, nullptr);
  consoleStartTerminal();

  loadSettings();
  clearScreen();
  VioWrtCharStr("Waiting startup delay. Please, wait.", 36, 8, 22, 0);
  DosSleep(static_cast<uint32_t>(settings.startupDelay) * 1000);
  clearScreen();
  applyPriorityRule();

  imageDirectory = chooseImageDirectory();
  keptImagePath = imageDirectory + "ZGLOBE.BMP";
  // Removes the picture an earlier run kept under this name.
  unlink(keptImagePath.c_str());
  imageCounter = 0;
  quitRequested = 0;
  loadEarthMap();

  // Installed after quitRequested is cleared, which would otherwise wipe out an early stop
  // request, and after the event exists, since the handler opens it by name.
  installTerminationHandler();
  clearScreen();
  screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  desktopObject = WinQueryObject("<WP_DESKTOP>");
  const char* chosen = getenv("HELIORAMA_DESKTOP");
  // A choice of "none" asks for images without a desktop, so that is not reported as a problem.
  if (!desktopObject && !(chosen && strcmp(chosen, "none") == 0))
    reportDesktopProblem("No desktop found: images only. HELIORAMA_DESKTOP chooses one (README)");
  frameBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(screenWidth) * screenHeight * 3 + 1];
  if (!frameBuffer) fatalError("Not enough memory for the image");
  if (!startPanel()) fatalError("Cannot start the control panel");
  DosSleep(1000);

  runImageCycle();

  clearScreen();
  // This path has to match the rename at the end of the cycle; both follow the same settings bit.
  std::string setup = keepsLastImage() ? "BACKGROUND=" + keptImagePath : "BACKGROUND=none";
  WinSetObjectData(desktopObject, setup.c_str());
  delete[] frameBuffer;
  frameBuffer = nullptr;
  freeEarthMap();
  return 0;
}
