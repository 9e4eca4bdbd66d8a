// Program-wide state of globe, shared by the main thread and the panel.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "platform/sem.h"
#include "renderer/settings.h"

extern Settings settings;  // changed only under settingsMutex once the panel runs

// One-byte flags polled without the mutex. quitRequested is always set
// before refreshEvent is posted.
extern std::atomic<uint8_t> quitRequested;
/// Asks the program to stop: sets quitRequested and keeps a hanging
/// desktop tool from holding the stop. Async-signal-safe.
void requestQuit();
extern std::atomic<uint8_t> creatingImage;

extern HEV refreshEvent;
extern HMTX settingsMutex;
constexpr const char kRefreshEventName[] = "\\SEM32\\KORVELHELIORAMA";
constexpr const char kSettingsMutexName[] = "\\SEM32\\KORVELHELIORAMA2";

/// Why the wallpaper does not change, once known (shown on row 9); set once
/// by the main thread, read by the panel.
extern std::atomic<const char*> desktopProblem;

/// The screen the panel's globe diameter refers to (the first monitor), as
/// found at the start.
extern int32_t screenWidth;
extern int32_t screenHeight;
extern HOBJECT desktopObject;

/// The picture being drawn (one monitor's): its size, and the margin above
/// and below its globe.
extern int32_t pictureWidth;
extern int32_t pictureHeight;
extern int32_t pictureMargin;
/// pictureWidth x pictureHeight pixels of blue, green, red; row 0 is the
/// bottom row of the picture.
extern uint8_t* frameBuffer;

extern std::string imageDirectory;  // always ends in "/"
extern std::string keptImagePath;
extern std::string imagePath;
extern uint8_t imageCounter;

/// Light values of the current image, from the settings.
extern double ambientFactor;
extern double lightFactor;

/// Ends globe at once after a fatal error: the terminal is given back, the
/// message printed, exit status 1.
[[noreturn]] void fatalError(const char* message);
/// Set by --hold: a launcher's terminal window, which closes when globe
/// ends, keeps a failure's message until Enter is pressed.
extern bool holdOnError;
/// Waits for Enter when holdOnError is set and there is a terminal.
void holdIfAsked();
