#include "globe/panel.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "globe/conf_file.h"
#include "globe/numentry.h"
#include "globe/screen.h"
#include "globe/settings.h"
#include "globe/state.h"

uint32_t millisecondsPerMinute = 60000;

namespace {

HTIMER refreshTimer = 0;
HEV timerEvent = 0;  // the panel's handle of refreshEvent
uint32_t timerMinutes = 0;  // the running timer's interval; 0 before it runs
int batteryMinutes = 0;     // the interval on battery (0: the panel's)
bool onBatteryNow = false;

// Negative start and end lines are percentages of the cell height: the
// lowest eighth, an underline-like cursor; attribute -1 hides it.
const VIOCURSORINFO kHiddenCursor = {-88, -100, 1, -1};
const VIOCURSORINFO kVisibleCursor = {-88, -100, 1, 0};

void text(const char* s, int row, int col) {
  VioWrtCharStr(s, static_cast<int>(strlen(s)), row, col, 0);
}

// The diameter on the screen (the first monitor); smaller monitors get a
// smaller globe.
int32_t globeDiameterShown() {
  return static_cast<int32_t>(static_cast<int64_t>(screenHeight) - 2 * static_cast<int64_t>(settings.globeMargin));
}

// Without its timer globe would never refresh: that is fatal.
void startTimer() {
  timerMinutes = static_cast<uint32_t>(onBatteryNow && batteryMinutes > 0 ? batteryMinutes : settings.refreshMinutes);
  if (DosStartTimer(timerMinutes * millisecondsPerMinute, timerEvent, &refreshTimer) != NO_ERROR)
    fatalError("Cannot start the control panel");
}

// Flips one bit of modeFlags; the main thread reads saveOnExit without the
// mutex at the stop, hence the atomic access.
void flipMode(uint8_t bit) { std::atomic_ref<uint8_t>(settings.modeFlags).fetch_xor(bit); }

// One value of a prompt screen: the texts, then readNumber at the field
// column on the row where the prompt stands, then the range check.
bool askValue(int fieldCol, int32_t low, int32_t high, const char* rejection, int32_t* value) {
  int row, col;
  VioGetCurPos(&row, &col, 0);
  int32_t v = readNumber(row, fieldCol);
  if (consoleStopping()) return false;  // an entry cut short by a stop changes nothing
  if (v >= low && v <= high) {
    *value = v;
    return true;
  }
  DosBeep(1000, 100);
  conPrintf("%s", rejection);
  pressAnyKey();
  return false;
}

void startPrompt() {
  clearScreen();
  VioSetCurPos(0, 0, 0);
}

// One prompt: the "old" text with the current value, the "New value?"
// text, the field at fieldCol; true with *value when it was accepted.
bool prompt(int32_t old, const char* oldText, const std::string& newText, int fieldCol, int32_t low,
            int32_t high, const char* rejection, int32_t* value) {
  conPrintf(oldText, static_cast<int>(old));
  conPrintf("%s", newText.c_str());
  return askValue(fieldCol, low, high, rejection, value);
}

// A prompt for one setting of type T, stored when accepted.
template <typename T>
bool promptFor(T& setting, const char* oldText, const char* newText, int fieldCol, int32_t low,
               int32_t high, const char* rejection = "Value out of range") {
  int32_t v;
  if (!prompt(static_cast<int32_t>(setting), oldText, newText, fieldCol, low, high, rejection, &v))
    return false;
  setting = static_cast<T>(v);
  return true;
}

// The looks page: heliorama.conf's looks as they stand in the file, one
// cell a look in two columns (a file by its last part); a key changes one
// (the next picture shows it at once), any other goes back. Files are set
// in the file. No lock is held while it waits for a key, so that the
// pictures go on; only the maps' problems, which the picture's thread
// writes, are read under it.
void looksPage(HEV event) {
  std::vector<const LookRow*> changeable;
  for (const LookRow& row : kLookRows)
    if (row.action) changeable.push_back(&row);
  for (std::string note;;) {
    std::vector<std::string> problems;
    const Looks l = loadConf(&problems).looks;
    DosRequestMutexSem(settingsMutex, SEM_INDEFINITE_WAIT);
    for (const std::string& p : maps.problems()) problems.push_back(p);
    DosReleaseMutexSem(settingsMutex);
    clearScreen();
    VioSetCurType(&kHiddenCursor, 0);
    text("Looks (heliorama.conf)", 0, 29);
    int cell = 0;
    for (const LookRow& row : kLookRows) {
      std::string value = lookValue(l, row);
      if (row.kind == LookRow::kFile) {
        if (value.empty()) value = row.whenEmpty;
        value = value.substr(value.find_last_of('/') + 1);
      }
      if (row.kind == LookRow::kNumber) value += std::string(" ") + row.unit;
      VioSetCurPos(3 + cell / 2, cell % 2 ? 42 : 4, 0);
      conPrintf("%s: %.*s", row.label, static_cast<int>(34 - strlen(row.label)), value.c_str());
      ++cell;
    }
    text(note.c_str(), 20, 2);
    // The file's first problem, then the maps' as the last picture found
    // them; below the rows the picture's thread writes (9 and 11).
    for (size_t k = 0; k < problems.size() && k < 2; ++k)
      text(problems[k].substr(0, 80).c_str(), 22 + static_cast<int>(k), 0);
    for (size_t k = 0; k < changeable.size(); ++k)
      text((std::to_string(k + 1) + ": " + changeable[k]->action).c_str(), 13 + static_cast<int>(k / 2),
           k % 2 ? 40 : 2);
    text("Files: set night_map, day_map, cloud_map, lock_picture in heliorama.conf", 17, 2);
    text("Any other key: back", 18, 2);
    KBDKEYINFO key;
    if (KbdCharIn(&key, 0, 0) != 0) return;  // stopping
    const size_t chosen = key.chChar - '1';
    if (key.chChar < '1' || chosen >= changeable.size()) return;
    const LookRow& row = *changeable[chosen];
    std::string value;
    if (row.kind == LookRow::kYesNo) {
      value = l.*row.yes ? "no" : "yes";
    } else {
      startPrompt();
      std::string label = row.label;
      label[0] = static_cast<char>(tolower(label[0]));
      const std::string old = "Old " + label + ": %i (" + row.must + ")\n";
      const std::string ask = "New value? (" + std::to_string(row.least) + "," + std::to_string(row.most) + "):";
      int32_t number;
      if (!prompt(l.*row.number, old.c_str(), ask, static_cast<int>(ask.size()) + 1, row.least, row.most,
                  "Value out of range", &number))
        continue;
      value = std::to_string(number);
    }
    std::string why;
    if (saveConfValue(row.key, value, &why)) {
      note.clear();
      pictureAsked = 1;  // the change shown at once
      DosPostEventSem(event);
    } else {
      note = why;
    }
  }
}

}  // namespace

void showStatus(bool creating) {
  text(creating       ? "Status: creating image. Please wait."
       : screenLocked ? "   Status: screen locked, waiting   "
                      : "          Status: sleeping          ",
       11, 22);
}

void drawMainScreen() {
  const Settings& s = settings;
  const bool sunFixed = s.modeFlags & staticSun;
  clearScreen();
  VioSetCurType(&kHiddenCursor, 0);
  text("Heliorama", 0, 35);
  text("Version 1.2", 1, 34);
  showStatus(creatingImage);
  text("1: Change solar GMT", 13, 2);
  text(sunFixed ? "2: Change sun angle" : "2: Change earth angle", 13, 40);
  text("3: Change sun-following mode", 14, 2);
  text("4: Change cities diameter", 14, 40);
  text("5: Put/quit stars", 15, 2);
  text("6: Change refresh interval", 15, 40);
  text("7: Change startup delay", 16, 2);
  text("8: Change globe diameter", 16, 40);
  text("9: Change ambient light", 17, 2);
  text("0: Change Idle mode", 17, 40);
  text("S: Change stars density", 18, 2);
  text("F: Change exit mode", 18, 40);
  text("C: Change stars intensity", 19, 2);
  text("L: Change light intensity", 19, 40);
  text("B: Change background color", 20, 2);
  text("I: Change city coordinates", 20, 40);
  text("V: Change looks", 21, 2);
  text("R: Refresh background", 22, 2);
  text("Q: Quit Heliorama", 22, 40);
  text("The Earth, lit by the Sun, on your desktop", 24, 20);
  if (upgraded) text(kUpgradedNotice, 9, 0);
  else if (const char* problem = desktopProblem) text(problem, 9, 0);

  VioSetCurPos(3, 4, 0);
  conPrintf("GMT: %i", s.gmtOffset);
  VioSetCurPos(3, 26, 0);
  conPrintf(sunFixed ? "Sun angle: %i" : "Earth angle: %i", s.angleDegrees);
  VioSetCurPos(3, 57, 0);
  conPrintf("Cities diameter: %i", s.cityDiameter);
  VioSetCurPos(4, 4, 0);
  conPrintf("Globe diameter: %i", globeDiameterShown());
  VioSetCurPos(4, 26, 0);
  conPrintf("Startup delay: %i", s.startupDelay);
  VioSetCurPos(4, 50, 0);
  conPrintf("Refresh every: ");
  if (s.refreshMinutes <= 9) conPrintf(" ");
  conPrintf("%i minutes", s.refreshMinutes);
  VioSetCurPos(5, 4, 0);
  conPrintf("Static sun: %s", sunFixed ? "yes" : "no");
  VioSetCurPos(5, 26, 0);
  conPrintf("Paint stars: %s", s.paintStars == 0 ? "no" : "yes");
  VioSetCurPos(5, 58, 0);
  conPrintf("Ambient light: ");
  if (s.ambientLight <= 9) conPrintf(" ");
  conPrintf("%i", s.ambientLight);
  VioSetCurPos(6, 4, 0);
  conPrintf("Idle mode: %s", (s.modeFlags & idleMode) ? "yes" : "no");
  VioSetCurPos(6, 26, 0);
  conPrintf("Stars density: %i", s.starDensity);
  VioSetCurPos(6, 48, 0);
  conPrintf("Exit mode: %s", (s.modeFlags & saveOnExit) ? " save background" : "clear background");
  VioSetCurPos(7, 4, 0);
  conPrintf("Light intensity: %i", s.lightIntensity);
  VioSetCurPos(7, 26, 0);
  conPrintf("Stars intensity: %i", s.starIntensity);
  VioSetCurPos(6, 26, 0);
}

void handleKey(uint8_t key, HEV event) {
  Settings& s = settings;
  switch (std::toupper(key)) {
    case 'Q':
      requestQuit();
      DosPostEventSem(event);
      break;
    case 'R':
      pictureAsked = 1;
      DosPostEventSem(event);
      break;
    case '1':
      startPrompt();
      promptFor(s.gmtOffset, "Old GMT value: %i\n", "New value? (-12,12):", 21, -12, 12);
      break;
    case '2':
      startPrompt();
      promptFor(s.angleDegrees, "Old angle value: %i\n", "New value? (0,359):", 20, 0, 359,
                "Angle out of range");
      break;
    case '3':
      flipMode(staticSun);
      break;
    case '4':
      startPrompt();
      promptFor(s.cityDiameter, "Old diameter value: %i\n", "New value? (0,9):", 18, 0, 9);
      break;
    case '5':
      s.paintStars = static_cast<uint8_t>(1 - s.paintStars);
      break;
    case '6':
      startPrompt();
      if (promptFor(s.refreshMinutes, "Old refresh interval: %i minutes\n", "New value? (1,60):", 19,
                    1, 60)) {
        DosStopTimer(refreshTimer);
        startTimer();
      }
      break;
    case '7':
      startPrompt();
      promptFor(s.startupDelay, "Old value: %i\n", "New value? (1,239):", 20, 1, 239,
                "\nValue out of range");
      break;
    case '8': {
      startPrompt();
      const int32_t largest = screenHeight - 2;
      int32_t diameter;
      if (prompt(globeDiameterShown(), "Old value: %i\n",
                 "New value? (25," + std::to_string(largest) + "):", 21, 25, largest,
                 "\nValue out of range", &diameter))
        s.globeMargin = (screenHeight - diameter) / 2;
      break;
    }
    case '9':
      startPrompt();
      promptFor(s.ambientLight, "Old value: %i\n", "New value? (0,99):", 19, 0, 99);
      break;
    case '0':
      flipMode(idleMode);
      applyPriorityRule();
      break;
    case 'S':
      startPrompt();
      promptFor(s.starDensity, "Old density value: %i\n", "New value? (1,10000):", 22, 1, 10000);
      break;
    case 'F':
      flipMode(saveOnExit);
      break;
    case 'C':
      startPrompt();
      promptFor(s.starIntensity, "Old intensity value: %i\n", "New value? (0,255):", 20, 0, 255);
      break;
    case 'L':
      startPrompt();
      promptFor(s.lightIntensity, "Old intensity value: %i\n", "New value? (1,99):", 19, 1, 99);
      break;
    case 'B':
      startPrompt();
      promptFor(s.backgroundRed, "Old RED value: %i\n", "New value? (0,255):", 20, 0, 255);
      promptFor(s.backgroundGreen, "\nOld GREEN value: %i\n", "New value? (0,255):", 20, 0, 255);
      promptFor(s.backgroundBlue, "\nOld BLUE value: %i\n", "New value? (0,255):", 20, 0, 255);
      break;
    case 'I':
      startPrompt();
      conPrintf("Use coordinates 0,0 to disable this option\n");
      promptFor(s.homeCityX, "Old x coordinate: %i\n", "New value? (0,2047):", 21, 0, 2047);
      promptFor(s.homeCityY, "\nOld y coordinate: %i\n", "New value? (0,1023):", 21, 0, 1023);
      break;
    case 'V':
      looksPage(event);
      break;
    default:
      break;  // no command: the redraw and the settings file only
  }
}

void followPowerSource(int refreshOnBattery) {
  batteryMinutes = refreshOnBattery;
  onBatteryNow = refreshOnBattery > 0 && onBattery();
  const uint32_t wanted = static_cast<uint32_t>(onBatteryNow ? batteryMinutes : settings.refreshMinutes);
  if (timerMinutes == 0 || wanted == timerMinutes) return;  // not started yet, or as it should be
  DosStopTimer(refreshTimer);
  startTimer();
}

void controlPanelThread() {
  HEV event = 0;
  HMTX mutex = 0;
  DosOpenEventSem(kRefreshEventName, &event);
  DosOpenMutexSem(kSettingsMutexName, &mutex);
  timerEvent = event;
  DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);  // a refresh may follow the power source meanwhile
  startTimer();  // loadSettings made refreshMinutes 1 or more
  DosReleaseMutexSem(mutex);
  while (!quitRequested) {
    drawMainScreen();
    KBDKEYINFO key;
    if (KbdCharIn(&key, 0, 0) != 0) break;  // stopping
    // Q does not wait for the image being made: that image is cut short.
    if (std::toupper(key.chChar) == 'Q') requestQuit();
    VioSetCurType(&kVisibleCursor, 0);
    if (std::toupper(key.chChar) == 'V') {  // changes heliorama.conf alone, and locks as it needs
      looksPage(event);
      continue;
    }
    DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
    handleKey(key.chChar, event);
    saveSettings();
    DosReleaseMutexSem(mutex);
  }
  // The program is stopping: no more posts.
  DosStopTimer(refreshTimer);
  DosCloseEventSem(event);
  DosCloseMutexSem(mutex);
}
