// The repeating timer: posts an event once per interval until stopped.
#pragma once
#include <cstdint>

#include "platform/sem.h"

using HTIMER = uint32_t;

/// Starts a timer that posts hev every milliseconds ms, the first post one
/// interval from now; time spent suspended counts, and a step of the wall
/// clock posts at once. *timer receives its handle.
APIRET DosStartTimer(uint32_t milliseconds, HEV hev, HTIMER* timer);
/// As DosStartTimer, with the first post due firstDueMs from now; a due
/// time in the past (as after a suspend) gives one post at once.
APIRET timerStartDue(uint32_t milliseconds, int64_t firstDueMs, HEV hev, HTIMER* timer);
/// Whether a step of the wall clock, which moved its lead over the
/// boot-time clock from leadBeforeMs to leadNowMs, calls for a new image: a
/// minute or more either way (a virtual machine catching up steps it by
/// milliseconds, many times a second).
bool clockStepMovesTheSun(int64_t leadBeforeMs, int64_t leadNowMs);
/// Stops the timer promptly; it posts no more.
APIRET DosStopTimer(HTIMER timer);
