// The life of globe: start-up, the image cycle and the orderly stop.
#pragma once
#include <string>

#include "platform/system.h"

/// What the lock records about the running copy: whether it has a panel;
/// a background copy adds the key of its session ("background KEY"); once
/// chosen, the desktop it shows its pictures on ("desktop=NAME").
constexpr char kPanelNote[] = "panel";
constexpr char kBackgroundNote[] = "background";
constexpr char kDesktopMark[] = "desktop=";

/// Whether a lock's note is a background copy's; *session gets its key.
bool isBackgroundNote(const std::string& note, std::string* session);
/// The desktop a lock's note names; empty when none (an earlier version's).
std::string noteDesktop(const std::string& note);

/// Said when HELIORAMA_SCREEN is set but not a size.
constexpr char kScreenVariableProblem[] = "HELIORAMA_SCREEN must be WIDTHxHEIGHT, each 1 to 32767 (as 1920x1080)";

/// How long a copy with a terminal waits for a background copy to stop.
constexpr int kTakeOverSeconds = 10;

/// Runs globe until a stop request; returns the exit status.
int globeMain();

/// The image directory: GLOBETMP (empty counts as unset), else the current
/// directory; always ending in "/".
std::string chooseImageDirectory();

/// Sets imagePath for imageCounter, then advances it.
void buildImageNames();

/// SIGINT, SIGTERM and SIGHUP: ask for an orderly stop.
void terminationHandler(int signal);
