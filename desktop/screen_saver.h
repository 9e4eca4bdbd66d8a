// The session's screen saver (the screen locked or blanked), asked on the
// session bus through gdbus: org.freedesktop.ScreenSaver (KDE, XFCE...),
// else org.gnome, org.cinnamon, org.mate or org.xfce.ScreenSaver. No timed
// picture is made while it is active; one is made once it goes off.
#pragma once

/// Whether the screen saver is active now. False without a session bus or
/// when no screen-saver service answers (then no screen saver holds a
/// picture back).
bool screenSaverActive();
/// Calls `back` once, when the screen saver found active goes off (its
/// ActiveChanged signal, seen by `gdbus monitor`; no polling), or at once
/// when it is off already. A watch already running is kept.
void watchScreenSaverEnd(void (*back)());
/// Ends the watch, if one runs.
void endScreenSaverWatch();
