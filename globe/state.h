// Program-wide state of globe, shared by the main thread and the panel.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "platform/sem.h"
#include "globe/settings.h"
#include "picture/looks.h"
#include "picture/picture.h"

extern Settings settings;  // changed only under settingsMutex
/// The looks the next picture is drawn with, and the maps they name.
extern Looks looks;
extern Maps maps;
/// The first monitor's size, as found at the start.
extern int32_t screenWidth;
extern int32_t screenHeight;

/// Set when the program is asked to stop; always before refreshEvent is
/// posted.
extern std::atomic<uint8_t> quitRequested;
/// Asks the program to stop: sets quitRequested and keeps a hanging
/// desktop tool from holding the stop. Async-signal-safe.
void requestQuit();
extern std::atomic<uint8_t> creatingImage;
/// The screen saver holds the timed pictures back (told on the status row).
extern std::atomic<uint8_t> screenLocked;
/// A picture asked for by a key (R): made even while the screen is locked.
extern std::atomic<uint8_t> pictureAsked;

extern HEV refreshEvent;
extern HMTX settingsMutex;
constexpr const char kRefreshEventName[] = "\\SEM32\\KORVELHELIORAMA";
constexpr const char kSettingsMutexName[] = "\\SEM32\\KORVELHELIORAMA2";

/// Why the wallpaper does not change, once known (shown on row 9); set once
/// by the main thread, read by the panel.
extern std::atomic<const char*> desktopProblem;
/// Said on row 9, before any desktop problem, once the program file was
/// replaced under the running program.
constexpr const char kUpgradedNotice[] = "globe was upgraded: start it again to use the new version";
extern std::atomic<uint8_t> upgraded;

extern HOBJECT desktopObject;

/// What the next picture is drawn with: the settings, looks and maps as
/// they stand (read under settingsMutex).
Picture currentPicture();

extern std::string imageDirectory;  // always ends in "/"
extern std::string keptImagePath;
extern std::string imagePath;
extern uint8_t imageCounter;

