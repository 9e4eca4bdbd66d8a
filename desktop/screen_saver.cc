#include "desktop/screen_saver.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "desktop/backend.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/system.h"
#include "platform/thread.h"

namespace {

// A bus asked through gdbus; one that never answers is not asked again:
// each refresh would wait on it.
struct Bus {
  const char* option;  // gdbus's
  std::atomic<bool> silent{false};

  bool call(const Command& call, std::string* answer) {
    Command command = {"gdbus", "call", option, "--timeout", "5"};
    command.insert(command.end(), call.begin(), call.end());
    std::string why;
    if (callTool(command, answer, &why)) return true;
    if (why == "gdbus did not finish") silent = true;
    return false;
  }
};
Bus sessionBus{"--session"};
Bus systemBus{"--system"};

// What says the screen is locked: a screen saver on the session bus, or
// logind's LockedHint for this session on the system bus; and the line
// `gdbus monitor` prints when it goes off.
struct Lock {
  Bus* bus;
  const char* name;
  std::string path;
  std::string ends;
};

struct Service {
  const char* name;
  const char* path;
};
// Asked in turn: an error (none there, or Cinnamon's and MATE's
// NotSupported on the freedesktop name) sends the question to the next.
const Service kServices[] = {{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                             {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
                             {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"},
                             {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
                             {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"}};
constexpr char kLogind[] = "org.freedesktop.login1";

std::mutex found;  // guards locked and sessionPath
Lock locked;       // the one that said locked last; bus null when none did
std::string sessionPath;  // logind's object of this process's session, once found
std::atomic<bool> noSession{false};  // logind has none for it (or is not there)

Thread watch;
std::atomic<int> monitor{0};  // the running gdbus monitor's pid

bool haveSessionBus() {
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

// A running screen saver of the session that is active now.
bool sessionSaverActive(Lock* lock) {
  if (!haveSessionBus() || sessionBus.silent) return false;
  // Only the services running now are asked: a call to another would
  // start it (a desktop's screen saver installed but not in use).
  std::string names;
  if (!sessionBus.call({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                        "org.freedesktop.DBus.ListNames"},
                       &names))
    return false;
  for (const Service& s : kServices) {
    std::string answer;
    if (names.find(std::string("'") + s.name + "'") == std::string::npos) continue;
    if (!sessionBus.call({"--dest", s.name, "--object-path", s.path, "--method", std::string(s.name) + ".GetActive"},
                         &answer)) {
      if (sessionBus.silent) break;
      continue;
    }
    *lock = {&sessionBus, s.name, s.path, std::string(s.name) + ".ActiveChanged (false"};
    return answer.find("true") != std::string::npos;
  }
  return false;
}

// logind's LockedHint of this process's session (set by the screen lockers
// that tell logind: GNOME's, KDE's, light-locker...), where there is a
// system bus and this process is in a session.
bool logindLocked(Lock* lock) {
  if (systemBus.silent || noSession) return false;
  std::string path;
  {
    std::lock_guard<std::mutex> hold(found);
    path = sessionPath;
  }
  if (path.empty()) {
    std::string answer;
    if (!systemBus.call({"--dest", kLogind, "--object-path", "/org/freedesktop/login1", "--method",
                         "org.freedesktop.login1.Manager.GetSessionByPID", std::to_string(processId())},
                        &answer)) {
      noSession = true;
      return false;
    }
    // (objectpath '/org/freedesktop/login1/session/_32',)
    const size_t from = answer.find("'/"), to = answer.find('\'', from + 1);
    if (from == std::string::npos || to == std::string::npos) return false;
    path = answer.substr(from + 1, to - from - 1);
    std::lock_guard<std::mutex> hold(found);
    sessionPath = path;
  }
  std::string answer;
  if (!systemBus.call({"--dest", kLogind, "--object-path", path, "--method", "org.freedesktop.DBus.Properties.Get",
                       "org.freedesktop.login1.Session", "LockedHint"},
                      &answer))
    return false;
  *lock = {&systemBus, kLogind, path, "'LockedHint': <false>"};
  return answer.find("true") != std::string::npos;
}

}  // namespace

bool screenSaverActive() {
  Lock lock{};
  const bool active = sessionSaverActive(&lock) || logindLocked(&lock);
  std::lock_guard<std::mutex> hold(found);
  locked = active ? lock : Lock{};
  return active;
}

void watchScreenSaverEnd(void (*back)()) {
  Lock lock;
  {
    std::lock_guard<std::mutex> hold(found);
    lock = locked;
  }
  if (monitor != 0 || !lock.bus) return;
  watch.join();  // a watch that ended
  std::string why;
  int output = -1;
  const int pid = startProgram({"gdbus", "monitor", lock.bus->option, "--dest", lock.name, "--object-path", lock.path},
                               &why, &output);
  if (!pid) {
    back();  // cannot be told when it ends: refresh as if it had
    return;
  }
  monitor = pid;
  watch.start(
      [output, back, ends = lock.ends] {
        // The signal might have come before the monitor listened: asked once more.
        bool off = !screenSaverActive();
        for (std::string line; !off && readLine(output, &line);) off = line.find(ends) != std::string::npos;
        closeDescriptor(output);
        const int pid = monitor.exchange(0);
        if (pid) endProgram(pid);
        if (off) back();
      },
      256 * 1024);  // the tool runner reads into 64 KiB on the stack
}

void endScreenSaverWatch() {
  if (const int pid = monitor.exchange(0)) endProgram(pid);  // its output ends: the watch too
  watch.join();
}
