#include "desktop/screen_saver.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "desktop/backend.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "platform/thread.h"

namespace {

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
std::atomic<const Service*> answering{nullptr};  // the service that answered last

std::atomic<bool> silentBus{false};
Thread watch;
std::atomic<int> monitor{0};  // the running gdbus monitor's pid

bool haveSessionBus() {
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

}  // namespace

namespace {

// gdbus call on the session bus; a bus that never answers is not asked
// again: each refresh would wait on it.
bool callBus(const Command& call, std::string* answer) {
  Command command = {"gdbus", "call", "--session", "--timeout", "5"};
  command.insert(command.end(), call.begin(), call.end());
  std::string why;
  if (callTool(command, answer, &why)) return true;
  if (why == "gdbus did not finish") silentBus = true;
  return false;
}

}  // namespace

bool screenSaverActive() {
  if (!haveSessionBus() || silentBus) return false;
  // Only the services running now are asked: a call to another would
  // start it (a desktop's screen saver installed but not in use).
  std::string names;
  if (!callBus({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                "org.freedesktop.DBus.ListNames"},
               &names))
    return false;
  for (const Service& s : kServices) {
    std::string answer;
    if (names.find(std::string("'") + s.name + "'") == std::string::npos) continue;
    if (!callBus({"--dest", s.name, "--object-path", s.path, "--method", std::string(s.name) + ".GetActive"},
                 &answer)) {
      if (silentBus) break;
      continue;
    }
    answering = &s;
    return answer.find("true") != std::string::npos;
  }
  answering = nullptr;
  return false;
}

void watchScreenSaverEnd(void (*back)()) {
  const Service* service = answering;
  if (monitor != 0 || !service) return;
  watch.join();  // a watch that ended
  std::string why;
  int output = -1;
  const int pid = startProgram({"gdbus", "monitor", "--session", "--dest", service->name, "--object-path",
                                service->path},
                               &why, &output);
  if (!pid) {
    back();  // cannot be told when it ends: refresh as if it had
    return;
  }
  monitor = pid;
  const std::string signal = std::string(service->name) + ".ActiveChanged (false";
  watch.start(
      [output, back, signal] {
        // The signal might have come before the monitor listened: asked once more.
        bool off = !screenSaverActive();
        for (std::string line; !off && readLine(output, &line);) off = line.find(signal) != std::string::npos;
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
