#include "globe/driver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "desktop/screen_saver.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/install.h"
#include "platform/session.h"
#include "platform/thread.h"
#include "platform/system.h"
#include "globe/conf_file.h"
#include "picture/frame.h"
#include "picture/label.h"
#include "picture/looks.h"
#include "picture/png_file.h"
#include "globe/panel.h"
#include "globe/screen.h"
#include "globe/state.h"

std::string chooseImageDirectory() {
  const char* tmp = getenv("GLOBETMP");
  std::string dir = tmp && *tmp ? tmp : currentDirectory();
  // Desktops resolve paths against their own directory: make it absolute.
  if (dir[0] != '/') dir = currentDirectory() + "/" + dir;
  if (dir.back() != '/') dir += '/';
  return dir;
}

void buildImageNames() {
  const char digits[] = {static_cast<char>('0' + imageCounter / 100),
                         static_cast<char>('0' + imageCounter % 100 / 10),
                         static_cast<char>('0' + imageCounter % 10), 0};
  imagePath = imageDirectory + "ZGLOB" + digits + ".BMP";
  ++imageCounter;  // 255 wraps to 0
}

namespace {
// Another copy takes over: the desktop is handed over as it is; one of
// another session only when this copy's session has ended.
std::atomic<bool> handingOver{false};
std::atomic<bool> otherSessionTakes{false};
}  // namespace

void terminationHandler(int signal) {
  if (isHandOver(signal)) handingOver = true;
  if (isTakenByOtherSession(signal)) otherSessionTakes = true;
  HEV hev = 0;
  DosOpenEventSem(kRefreshEventName, &hev);
  requestQuit();
  DosPostEventSem(hev);
  DosCloseEventSem(hev);
  consoleInterrupt(isHangUp(signal));  // wakes the panel; a hung-up terminal gets nothing more
}

namespace {

constexpr size_t kMostMonitors = 16;
Thread panel;

// Before the console starts: with a terminal on standard output, else on
// standard error, where a session logs it.
void say(const std::string& line) {
  fprintf(consoleInteractive() ? stdout : stderr, "%s\n", line.c_str());
  fflush(stdout);
}

// Creates the two names. A copy with a terminal takes over a copy running in
// the background: asks it to hand the desktop over as it is, waits for it
// to end and takes its locks. *tookOver tells whether it did.
bool createNames(bool interactive, bool* tookOver) {
  APIRET event = ERROR_DUPLICATE_NAME, mutex = ERROR_DUPLICATE_NAME;
  auto create = [&] {
    if (event != NO_ERROR) event = DosCreateEventSem(kRefreshEventName, &refreshEvent, 0, false);
    if (event == NO_ERROR && mutex != NO_ERROR)
      mutex = DosCreateMutexSem(kSettingsMutexName, &settingsMutex, 0, false);
    return event == NO_ERROR && mutex == NO_ERROR;
  };
  auto lockProblem = [&] {
    APIRET failed = event != NO_ERROR ? event : mutex;
    if (failed == ERROR_DUPLICATE_NAME) return false;
    say("globe cannot take its lock: " + semError());
    return true;
  };
  *tookOver = false;
  if (create()) return true;
  if (lockProblem()) return false;
  // A terminal takes any background copy over; a background start (a new
  // login's) one left by another session.
  SemHolder holder;
  std::string itsSession;
  const bool background = semHolder(kRefreshEventName, &holder) == Holding::held &&
                          isBackgroundNote(holder.note, &itsSession);
  if (!background || (!interactive && itsSession == sessionKey()) || !processIsOurs(holder.pid, "globe")) {
    say("globe is already running; only one copy can run at a time.");
    return false;
  }
  say("globe is running in the background (pid " + std::to_string(holder.pid) + "): taking it over.");
  // A login of another session: the old copy gives its own session the
  // user's wallpaper back while that session lasts.
  const StopRequest request =
      !interactive && itsSession != sessionKey() ? StopRequest::otherSessionTakes : StopRequest::handOver;
  const StopResult ended = stopAndWait(holder.pid, "globe", request, kTakeOverSeconds);
  if (ended == StopResult::stillRunning) {
    say("The background globe (pid " + std::to_string(holder.pid) +
        ") did not stop in time; start globe again later.");
    return false;
  }
  if (create()) return *tookOver = true;
  if (lockProblem()) return false;
  SemHolder winner;
  say(semHolder(kRefreshEventName, &winner) == Holding::held
          ? "Another globe (pid " + std::to_string(winner.pid) + ") took the background one over first."
          : std::string("globe is already running; only one copy can run at a time."));
  return false;
}

// Until the session ends (logout: this copy stops in order) or the stop.
Thread watcher;

void watchSession() {
  if (!awaitSessionEnd()) return;
  // Into a log; a panel's terminal would get it in the middle of its screen.
  if (!consoleInteractive()) say("globe: the session it was started in has ended; stopping.");
  HEV hev = 0;
  DosOpenEventSem(kRefreshEventName, &hev);
  requestQuit();
  DosPostEventSem(hev);
  consoleInterrupt(false);
}

// Whether row 9 tells a map's problem (which goes when the map reads).
bool mapProblemShown = false;

// The memory of the pictures made, held until the desktop and files have them.
Frame pictureMemory;

// A fatal error met while making a frame: its files, drawn or spare, go
// first (the error ends the process at once).
[[noreturn]] void endWith(const char* message) {
  pictureMemory.release();
  pictureMemory.removeSpares();
  fatalError(message);
}

// The first reason the wallpaper cannot change, shown once and kept; in
// the background, on standard error.
void reportDesktopProblem(const std::string& problem) {
  if (desktopProblem) return;
  std::string line = problem.substr(0, 80);
  desktopProblem = strdup(line.c_str());
  VioWrtCharStr(line.c_str(), static_cast<int>(line.size()), 9, 0, 0);
  if (!consoleInteractive()) say(problem);
}

// A new version installed under the running program: said once, on row 9
// (over any desktop problem) or in the background's log.
void noticeUpgrade() {
  if (upgraded || !programFileReplaced()) return;
  upgraded = 1;
  const std::string line = std::string(kUpgradedNotice) + std::string(80 - strlen(kUpgradedNotice), ' ');
  VioWrtCharStr(line.c_str(), static_cast<int>(line.size()), 9, 0, 0);
  if (!consoleInteractive()) say(kUpgradedNotice);
}

// Read without the mutex: the panel may be showing a prompt at the stop.
bool keepsLastImage() {
  return std::atomic_ref<uint8_t>(settings.modeFlags).load() & saveOnExit;
}

// Whether the desktop took the request (a picture: any part of it); the
// first failure, or part not taken, goes to row 9.
bool desktopTook(bool took) {
  const std::string why = desktopError(), notice = desktopNotice();
  if (!took) reportDesktopProblem("Wallpaper not changed: " + why);
  else if (!why.empty()) reportDesktopProblem("Wallpaper partly changed: " + why);
  else if (!notice.empty()) reportDesktopProblem(notice);
  return took;
}

// Hands a setup string to the desktop.
bool publish(const std::string& setup) {
  return !desktopObject || desktopTook(WinSetObjectData(desktopObject, setup.c_str()));
}

// The monitors as the desktop has them now (one was plugged in or out
// since the last picture, perhaps); one screen of HELIORAMA_SCREEN's size,
// or of the size found at the start when the desktop cannot tell.
DesktopLayout currentLayout() {
  DesktopLayout layout;
  const char* fixed = getenv("HELIORAMA_SCREEN");
  if ((fixed && *fixed) || !desktopObject || !desktopLayout(&layout))
    layout = {screenWidth, screenHeight, true, {{"", 0, 0, screenWidth, screenHeight}}};
  // Past that, a picture each costs more than it shows: the others get the
  // first monitor's picture where the desktop gives each its own, else the
  // background.
  if (layout.monitors.size() > kMostMonitors) {
    layout.monitors.resize(kMostMonitors);
    reportDesktopProblem("Only the first " + std::to_string(kMostMonitors) + " monitors get a globe of their own");
  }
  return layout;
}

// The files of a frame.
void removeImages(const std::vector<DesktopPicture>& pictures) {
  for (const DesktopPicture& p : pictures) removeFile(p.path);
}

// Once the first frame shows, or the wallpaper is given back before it:
// the images an earlier run left, those it kept, however many, and the
// numbered ones of a run that ended with its session (the desktop named
// them until now), but for the frame `current`.
void removeEarlierImages(const std::vector<DesktopPicture>& current) {
  const auto removeAll = [&](const std::string& first) {
    for (size_t k = 0;; ++k) {
      const std::string path = picturePath(first, k);
      bool showing = false;
      for (const DesktopPicture& p : current) showing = showing || p.path == path;
      if (!showing && !removeFile(path) && k > 0) return;
    }
  };
  removeAll(keptImagePath);
  for (int n = 0; n < 256; ++n) {
    char name[16];
    snprintf(name, sizeof name, "ZGLOB%03d.BMP", n);
    removeAll(imageDirectory + name);
  }
}

void postRefresh() { DosPostEventSem(refreshEvent); }

// heliorama.conf's lock_picture: the first monitor's picture as PNG, for a
// lock screen; a failure is told on row 9 and the refresh goes on.
void writeLockPicture(const DesktopLayout& layout, const std::vector<DesktopPicture>& frame) {
  DesktopPicture lock = firstMonitorPicture(layout, frame);
  lock.path = looks.lockPicture;
  std::string why;
  if (lock.width > 0 && lock.height > 0 && !writePngFile(lock, &why)) reportDesktopProblem("Lock picture: " + why);
}

// heliorama.conf, read again at each refresh: the interval on battery and
// the looks. Its problems are told once, as the desktop's are.
void followSettingsFile(const DesktopLayout& layout) {
  std::vector<std::string> problems;
  const ConfSettings conf = loadConf(&problems);
  followPowerSource(conf.refreshOnBattery);
  std::string noFont;
  if (conf.looks.labels && !labelFontReady(&noFont)) problems.push_back(noFont);
  if (!problems.empty()) reportDesktopProblem(problems.front());
  // A map that cannot be read is told once, when it is named: on row 9
  // when nothing is there yet, and always in the background's log.
  std::vector<std::string> unread;
  maps.follow(conf.looks, &unread, mapNeedOf(currentPicture(), layout));
  looks = conf.looks;
  for (const std::string& m : unread) {
    if (!desktopProblem) {
      reportDesktopProblem(m);
      mapProblemShown = true;
    } else if (!consoleInteractive()) {
      say(m);
    }
  }
  // Read again and well: the map's message goes. Its text is kept: the
  // panel may be reading it.
  if (mapProblemShown && maps.problems().empty()) {
    static auto* gone = new std::vector<const char*>;  // never destroyed: the panel outlives exit's destructors
    mapProblemShown = false;
    gone->push_back(desktopProblem.exchange(nullptr));
    VioWrtCharStr(std::string(80, ' ').c_str(), 80, 9, 0, 0);
  }
}

// Returns the pictures the desktop shows at the stop (none when none was
// made). The images of a frame are removed only once its successor has been
// handed to the desktop, so the desktop never names a file that is gone; a
// frame the desktop refused goes at once, and the one on show stays.
std::vector<DesktopPicture> runImageCycle() {
  std::vector<DesktopPicture> shown;
  for (;;) {
    if (quitRequested) return shown;
    // No timed picture nobody sees: the next one comes when the screen is
    // back, or when a key asks for it.
    if (!pictureAsked.exchange(0) && desktopObject && screenSaverActive()) {
      screenLocked = 1;
      showStatus(false);
      watchScreenSaverEnd(postRefresh);
      DosWaitEventSem(refreshEvent, SEM_INDEFINITE_WAIT);
      DosResetEventSem(refreshEvent, nullptr);
      continue;
    }
    screenLocked = 0;
    noticeUpgrade();
    DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);
    const DesktopLayout layout = currentLayout();
    followSettingsFile(layout);
    creatingImage = 1;
    showStatus(true);
    buildImageNames();
    DATETIME now;
    DosGetDateTime(&now);
    std::string why;
    // Drawn straight into the image files.
    std::vector<DesktopPicture> frame = pictureMemory.draw(currentPicture(), layout, now, imagePath, &why, true);
    if (!why.empty()) endWith(why.c_str());
    // A frame cut short by a stop is neither named nor shown.
    const bool made = !quitRequested && !frame.empty();
    if (made && !pictureMemory.commit(&why)) endWith(why.c_str());
    if (made && !looks.lockPicture.empty()) writeLockPicture(layout, frame);
    if (made && (!desktopObject || desktopTook(desktopShow(desktopObject, frame)))) {
      if (shown.empty()) removeEarlierImages(frame);
      pictureMemory.retire(shown);  // the next frame is drawn in their files
      shown = frame;
      for (DesktopPicture& p : shown) p.rows = nullptr;  // the files stay; the memory is the next frame's
    } else {
      removeImages(frame);
    }
    // Until the next refresh the desktop and the files hold the pictures.
    pictureMemory.release();
    returnFreeMemory();
    creatingImage = 0;
    showStatus(false);
    DosReleaseMutexSem(settingsMutex);
    if (!made) return shown;

    DosWaitEventSem(refreshEvent, SEM_INDEFINITE_WAIT);
    DosResetEventSem(refreshEvent, nullptr);
  }
}

// The stop: the last frame is kept and stays the wallpaper (a stop before
// the first frame leaves the desktop as it is), or the wallpaper is given
// back; then the last frame's images go, unless the desktop still names
// them. A copy that hands over to another keeps its last frame for it.
void stop(const std::vector<DesktopPicture>& shown) {
  clearScreen();
  // Taken over by another session while this one lasts: a clear stop here.
  const bool clear = otherSessionTakes && sessionStillAnswers();
  if (otherSessionTakes && !clear) handingOver = true;
  if ((!keepsLastImage() || clear) && !handingOver) {
    // A session that has gone (a logout) takes no give-back, and a tool
    // may say yes without it: the record and the pictures the desktop
    // names stay for the next start or --restore-wallpaper.
    if (!sessionStillAnswers()) {
      if (!shown.empty() && !consoleInteractive())
        say("globe: the session has ended; your wallpaper comes back at the next start or with "
            "globe --restore-wallpaper.");
      return;
    }
    // Given back: nothing of globe's is named any more, an earlier run's
    // pictures neither when none of this run's was shown.
    if (publish("BACKGROUND=none")) {
      removeImages(shown);
      if (shown.empty()) removeEarlierImages({});
    }
    return;
  }
  if (shown.empty()) return;
  std::vector<DesktopPicture> kept;
  bool all = true;
  for (const DesktopPicture& p : shown) {
    kept.push_back({nullptr, p.width, p.height, picturePath(keptImagePath, kept.size())});
    all = all && keepAs(p.path, kept.back().path);
  }
  const bool took = all ? !desktopObject || desktopTook(desktopShow(desktopObject, kept))
                        : publish("BACKGROUND=none");
  if (took) removeImages(shown);
}

}  // namespace

namespace {

// The note's words: its kind, then "desktop=NAME" and the session key in
// either order (a key never holds a blank).
std::vector<std::string> noteWords(const std::string& note) {
  std::vector<std::string> words;
  for (size_t at = 0; at < note.size();) {
    const size_t end = std::min(note.find(' ', at), note.size());
    if (end > at) words.push_back(note.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool isDesktopWord(const std::string& word) { return word.compare(0, strlen(kDesktopMark), kDesktopMark) == 0; }

// The note for this copy.
std::string ownNote(const std::string& desktop) {
  std::string note = consoleInteractive() ? kPanelNote : std::string(kBackgroundNote) + " " + sessionKey();
  if (!desktop.empty()) note += std::string(" ") + kDesktopMark + desktop;
  return note;
}

}  // namespace

bool isBackgroundNote(const std::string& note, std::string* session) {
  const std::vector<std::string> words = noteWords(note);
  if (words.empty() || words[0] != kBackgroundNote) return false;
  session->clear();
  for (size_t k = 1; k < words.size(); ++k)
    if (!isDesktopWord(words[k])) *session = words[k];
  return true;
}

std::string noteDesktop(const std::string& note) {
  for (const std::string& word : noteWords(note))
    if (isDesktopWord(word)) return word.substr(strlen(kDesktopMark));
  return "";
}

int globeMain() {
  // All other settings start at 0; a settings file too short to reach this
  // field still shows the cities.
  settings.cityDiameter = 1;
  creatingImage = 0;
  // Said at once, not after the start-up delay.
  if (!screenVariableValid())
    fatalError(kScreenVariableProblem);
  quitRequested = 0;
  bool tookOver;
  if (!createNames(consoleInteractive(), &tookOver)) return 1;
  semSetNote(kRefreshEventName, ownNote("").c_str());
  DosResetEventSem(refreshEvent, nullptr);
  if (!startSessionWatch() || !watcher.start(watchSession, 64 * 1024))  // what answers now is watched
    fatalError("Cannot start the session watch");
  consoleStartTerminal();
  // From here on every stop is an orderly one, in the start-up delay too.
  installStopHandler(terminationHandler);

  loadSettings();
  clearScreen();
  // A copy that took another's place shows its picture at once: the
  // desktop is up, and the other's picture is on it meanwhile. The end of
  // the session cuts the delay short.
  VioWrtCharStr("Waiting startup delay. Please, wait.", 36, 8, 22, 0);
  if (!tookOver) DosWaitEventSem(refreshEvent, static_cast<int32_t>(settings.startupDelay) * 1000);
  DosResetEventSem(refreshEvent, nullptr);
  clearScreen();
  applyPriorityRule();

  imageDirectory = chooseImageDirectory();
  keptImagePath = imageDirectory + "ZGLOBE.BMP";
  removeStaleTemporaries(".");
  removeStaleTemporaries(imageDirectory);
  imageCounter = 0;
  if (!maps.loadShipped()) fatalError("Error while loading earth map");

  clearScreen();
  // The desktop first: it knows the screen.
  desktopObject = WinQueryObject("<WP_DESKTOP>");
  semSetNote(kRefreshEventName, ownNote(desktopName()).c_str());
  if (!desktopObject && !desktopChosenNone())
    reportDesktopProblem(std::string("No desktop found: images only. HELIORAMA_DESKTOP chooses one (") +
                         (installedDocDir().empty() ? "README" : "man globe") + ")");
  setScreenSizeSource(desktopScreenSize);
  screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Formatted output and the console need more than a small stack, far less
  // than the usual 8 MiB, which a low memory limit may not allow.
  if (!panel.start(controlPanelThread, 256 * 1024)) fatalError("Cannot start the control panel");
  DosSleep(1000);

  stop(runImageCycle());
  pictureMemory.removeSpares();
  endScreenSaverWatch();
  consoleInterrupt(false);  // the panel may still wait for a key
  panel.join();
  stopSessionWatch();
  watcher.join();
  maps.release();
  return 0;
}
