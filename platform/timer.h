// The repeating timer: posts an event once per interval until stopped.
#pragma once
#include <cstdint>

#include "platform/sem.h"

using HTIMER = uint32_t;

/// Starts a timer that posts hev every milliseconds ms, the first post one
/// interval from now. *timer receives its handle.
APIRET DosStartTimer(uint32_t milliseconds, HEV hev, HTIMER* timer);
/// Stops the timer promptly; it posts no more.
APIRET DosStopTimer(HTIMER timer);
