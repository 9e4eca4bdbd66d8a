// The control panel: the settings on screen, one-key commands, and the
// repeating timer that makes the next image due.
#pragma once
#include <cstdint>

#include "platform/sem.h"

/// Milliseconds in one minute of refreshMinutes (shortened by tests).
extern uint32_t millisecondsPerMinute;

/// The timer's interval follows the power source (under settingsMutex,
/// after each image): refreshOnBattery minutes while on battery when it is
/// more than 0, else the panel's interval.
void followPowerSource(int refreshOnBattery);

/// The panel thread's entry: runs until the quit key (or until quitRequested
/// is found set when it starts).
void controlPanelThread();

/// Draws the main screen from the settings as they stand.
void drawMainScreen();

/// The status line of row 11: an image is being made, or globe sleeps.
void showStatus(bool creating);

/// Carries out the command of one key (under settingsMutex); refreshEvent
/// is the panel's handle of the event.
void handleKey(uint8_t key, HEV refreshEvent);
