// The screen locked or blanked: the session's screen saver, asked on the
// session bus through gdbus: org.freedesktop.ScreenSaver (KDE, XFCE...),
// else org.gnome, org.cinnamon, org.mate or org.xfce.ScreenSaver; then
// logind's LockedHint for this session on the system bus. No timed picture
// is made while either says so; one is made once it goes off.
#pragma once

/// Whether the screen is locked or blanked now. False when no bus or
/// service answers (then nothing holds a picture back).
bool screenSaverActive();
/// Calls `back` once, when what was found locked goes off (its
/// ActiveChanged signal, or LockedHint's change, seen by `gdbus monitor`;
/// no polling), or at once when it is off already. A watch already running
/// is kept.
void watchScreenSaverEnd(void (*back)());
/// Ends the watch, if one runs.
void endScreenSaverWatch();
