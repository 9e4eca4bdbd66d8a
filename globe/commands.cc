/*
 * Carries out the command-line requests that do not start the wallpaper loop: telling whether a
 * copy runs, stopping it, giving the wallpaper back and rendering one picture. The dispatcher at
 * the end compares the first argument and returns the chosen command's exit status, or -1 for
 * --hold. Status, stop and restore all learn about a running copy from the holder of one named
 * semaphore, whose pid and note describe that copy. Answers go to standard output, failures to
 * standard error.
 */
#include "globe/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/desktop.h"
#include "platform/console.h"
#include "platform/install.h"
#include "platform/sem.h"
#include "platform/system.h"
#include "globe/driver.h"
#include "globe/render_once.h"
#include "globe/state.h"
#include "shared/options.h"

namespace {

// Scripts may rely on the exit statuses promised here, so this text has to change together with
// the constants and return values below.
const char kUsage[] =
    "Usage: globe [--hold | --status | --stop | --restore-wallpaper | --help |\n"
    "              --version]\n"
    "       globe --render FILE [--at TIME] [--size WxH]\n"
    "\n"
    "Paints the Earth as seen from space, lit by the Sun for the computer's\n"
    "clock, and makes it the desktop wallpaper every 1 to 60 minutes. In a\n"
    "terminal it shows a control panel; without one (standard input not a\n"
    "terminal, as at login) it runs in the background.\n"
    "\n"
    "  --hold     run; after a failure wait for Enter (for launchers, whose\n"
    "             terminal window closes when globe ends)\n"
    "  --status   tell whether globe runs, its pid and whether it has a panel\n"
    "             (exit status 0 when it runs, 3 when not, 4 when it cannot tell)\n"
    "  --stop     stop the running globe in order (0 stopped, 3 none ran)\n"
    "  --restore-wallpaper\n"
    "             give back the wallpaper globe replaced, where the desktop\n"
    "             still shows globe's picture (as after \"save background\")\n"
    "  --render FILE\n"
    "             write one picture to FILE (.png or .bmp) and end: for TIME\n"
    "             (Universal Time, as 2026-06-21T12:00Z; default now), of WxH\n"
    "             (default the first monitor's size), with the settings globe\n"
    "             reads; no desktop or running globe is touched\n"
    "\n"
    "Files, in the directory globe works in: GLOBE.CFG (settings, written by\n"
    "the panel), heliorama.conf (looks and power: by hand, or the panel's V),\n"
    "mundo.pcx (earth map), users.nfo (city list, from userloc); images\n"
    "ZGLOBnnn.BMP and ZGLOBE.BMP in GLOBETMP or that directory. It is the\n"
    "current directory; an installed globe started where there is no\n"
    "mundo.pcx works in ${XDG_DATA_HOME:-~/.local/share}/heliorama, and reads\n"
    "the installed map and city list unless that directory holds its own.\n"
    "Environment: GLOBETMP, HELIORAMA_DESKTOP (auto, gnome, cinnamon, mate, kde,\n"
    "xfce, lxqt, lxde, sway, layer-shell, x11, log:FILE, none), HELIORAMA_SCREEN\n"
    "(WIDTHxHEIGHT).\n";

// Kept apart from 1, which the commands below return for a failure, so a script can tell "none
// runs" from "went wrong".
constexpr int kNotRunning = 3, kCannotTell = 4;

// The running copy; says so when there is none or it cannot be told.
int findRunning(SemHolder* holder) {
  // Returns 0 only when the semaphore is held, so callers treat any other value as their own exit
  // status and use the holder only after 0.
  switch (semHolder(kRefreshEventName, holder)) {
    case Holding::held:
      return 0;
    case Holding::none:
      printf("globe is not running.\n");
      return kNotRunning;
    case Holding::unknown:
      break;
  }
  fprintf(stderr, "globe: cannot tell whether globe runs: %s\n", semError().c_str());
  return kCannotTell;
}

int status() {
  SemHolder holder;
  if (const int none = findRunning(&holder)) return none;
  // A held lock is not enough: the pid must also belong to a globe of this user, otherwise the
  // answer is 3, as if none ran.
  if (!processIsOurs(holder.pid, "globe")) {
    printf("globe is not running (its lock is held by pid %d, not a globe of this user).\n", holder.pid);
    return kNotRunning;
  }
  std::string session;
  const std::string desktop = noteDesktop(holder.note);
  // The holder's note serves twice: it gives the desktop's name and tells a background run from
  // one with a panel.
  const char* how = isBackgroundNote(holder.note, &session) ? "in the background" : "with a panel";
  if (desktop.empty()) printf("globe is running (pid %d) %s.\n", holder.pid, how);  // not yet told
  else printf("globe is running (pid %d) on the %s desktop, %s.\n", holder.pid, desktop.c_str(), how);
  return 0;
}

int stopRunning() {
  SemHolder holder;
  if (const int none = findRunning(&holder)) return none;
  // Waits for at most kTakeOverSeconds; a copy still running after that gives 1, so 0 means that
  // it really ended.
  switch (stopAndWait(holder.pid, "globe", StopRequest::stop, kTakeOverSeconds)) {
    case StopResult::stopped:
      printf("globe (pid %d) stopped.\n", holder.pid);
      return 0;
    case StopResult::stillRunning:
      fprintf(stderr, "globe: pid %d did not stop in time.\n", holder.pid);
      return 1;
    case StopResult::notOurs:
      break;
  }
  fprintf(stderr, "globe: pid %d is not a globe of this user; nothing was stopped.\n", holder.pid);
  return 1;
}

// What a clear stop does, for a globe that is not running: after "save
// background", or before removing globe.
int restoreWallpaper() {
  std::string why;
  // Comes before the lock and the desktop are looked at, so a failure here ends the command with
  // nothing changed.
  if (!enterUserDirectory("mundo.pcx", &why)) {
    fprintf(stderr, "globe: %s\n", why.c_str());
    return 1;
  }
  SemHolder holder;
  // Unlike status and stop, this command needs the lock to be free: a running copy is refused with
  // 1, and an unknown holder with 4 rather than taken for none.
  switch (semHolder(kRefreshEventName, &holder)) {
    case Holding::held:
      fprintf(stderr, "globe is running (pid %d); globe --stop ends it and gives the wallpaper back "
                      "(in the exit mode \"clear background\").\n", holder.pid);
      return 1;
    case Holding::unknown:
      fprintf(stderr, "globe: cannot tell whether globe runs: %s\n", semError().c_str());
      return kCannotTell;
    case Holding::none:
      break;
  }
  const HOBJECT desktop = WinQueryObject("<WP_DESKTOP>");
  if (!desktop) {
    fprintf(stderr, "globe: no desktop found; HELIORAMA_DESKTOP chooses one.\n");
    return 1;
  }
  switch (desktopGiveBack(desktop)) {
    case GiveBack::failed:
      fprintf(stderr, "globe: the wallpaper was not given back: %s\n", desktopError().c_str());
      return 1;
    // The desktop did change here, but not to the user's own picture, so the status is still 1.
    case GiveBack::plainBackground:
      fprintf(stderr, "globe: no record of your wallpaper here: globe's picture gave way to the desktop's plain "
                      "background.\n");
      return 1;
    // A desktop that no longer shows globe's picture counts as success too, so running the command
    // twice does no harm.
    case GiveBack::notShown:
    case GiveBack::givenBack:
      break;
  }
  printf("The desktop shows your own wallpaper.\n");
  return 0;
}

}  // namespace

int globeCommand(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--hold") == 0) {
    // Only sets the flag; -1 is no exit status but tells the caller that no command was carried
    // out and the normal run should follow.
    holdOnError = true;
    return -1;
  }
  if (argc == 2 && strcmp(argv[1], "--status") == 0) return status();
  if (argc == 2 && strcmp(argv[1], "--stop") == 0) return stopRunning();
  if (argc == 2 && strcmp(argv[1], "--restore-wallpaper") == 0) return restoreWallpaper();
  // Takes further arguments, hence >= 2 where the others want exactly 2; "--stop extra" matches
  // none of them and falls through to standardOptions.
  if (argc >= 2 && strcmp(argv[1], "--render") == 0) return renderOnce(argc, argv);
  return standardOptions(argc, argv, "globe", kUsage, installedDocDir());
}
