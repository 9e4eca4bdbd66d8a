// Which desktop globe talks to: named by HELIORAMA_DESKTOP, else detected
// from the session. A new desktop is its file and one row of the table.
#include "desktop/chooser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>

namespace {

using Env = std::function<const char*(const char*)>;

// Whether the colon-separated list holds one of the words (upper case),
// whatever the case it is written in.
bool hasWord(const char* list, std::initializer_list<const char*> words) {
  if (!list) return false;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ':');) {
    for (char& c : item) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : words)
      if (item == word) return true;
  }
  return false;
}

bool currentIs(const Env& env, std::initializer_list<const char*> words) {
  return hasWord(env("XDG_CURRENT_DESKTOP"), words);
}

}  // namespace

// The makers, each in its desktop's file.
std::unique_ptr<Desktop> makeCinnamonDesktop();
std::unique_ptr<Desktop> makeMateDesktop();
std::unique_ptr<Desktop> makeLxqtDesktop();
std::unique_ptr<Desktop> makeLxdeDesktop();
std::unique_ptr<Desktop> makeLayerShellDesktop();
std::unique_ptr<Desktop> makeGnomeDesktop();
std::unique_ptr<Desktop> makeKdeDesktop();
std::unique_ptr<Desktop> makeXfceDesktop();
std::unique_ptr<Desktop> makeSwayDesktop();
/// With onlyIfAnswering, null when no X display answers (else a desktop
/// that reports the display's problem at each request).
std::unique_ptr<Desktop> makeX11Desktop(bool onlyIfAnswering);
std::unique_ptr<Desktop> makeNoDesktop();
std::unique_ptr<Desktop> makeLogDesktop(const std::string& file);

namespace {

// A desktop: its name, whether the session is one of it (null: only when
// named), and its maker (told whether it was detected).
struct Kind {
  const char* name;
  bool (*detect)(const Env& env);
  std::unique_ptr<Desktop> (*make)(bool detected);
};

// In the order detection tries them; the first that matches is chosen.
const Kind kKinds[] = {
    {"cinnamon", [](const Env& env) { return currentIs(env, {"X-CINNAMON", "CINNAMON"}); },
     [](bool) { return makeCinnamonDesktop(); }},
    {"mate", [](const Env& env) { return currentIs(env, {"MATE"}); }, [](bool) { return makeMateDesktop(); }},
    {"lxqt", [](const Env& env) { return currentIs(env, {"LXQT"}); }, [](bool) { return makeLxqtDesktop(); }},
    {"lxde", [](const Env& env) { return currentIs(env, {"LXDE"}); }, [](bool) { return makeLxdeDesktop(); }},
    {"gnome", [](const Env& env) { return currentIs(env, {"GNOME", "UNITY", "BUDGIE", "BUDGIE-DESKTOP"}); },
     [](bool) { return makeGnomeDesktop(); }},
    {"kde", [](const Env& env) { return currentIs(env, {"KDE"}); }, [](bool) { return makeKdeDesktop(); }},
    {"xfce", [](const Env& env) { return currentIs(env, {"XFCE"}); }, [](bool) { return makeXfceDesktop(); }},
    {"sway",
     [](const Env& env) {
       const char* sock = env("SWAYSOCK");
       return (sock && *sock) || currentIs(env, {"SWAY"});
     },
     [](bool) { return makeSwayDesktop(); }},
    // Another Wayland compositor: a background layer of globe's own.
    {"layer-shell",
     [](const Env& env) {
       const char* wayland = env("WAYLAND_DISPLAY");
       return wayland && *wayland;
     },
     [](bool) { return makeLayerShellDesktop(); }},
    {"x11", [](const Env&) { return true; }, makeX11Desktop},
    {"none", nullptr, [](bool) { return makeNoDesktop(); }},
};

}  // namespace

std::string detectDesktop(const Env& env) {
  for (const Kind& kind : kKinds)
    if (kind.detect && kind.detect(env)) return kind.name;
  return "none";
}

std::unique_ptr<Desktop> makeDesktop(const std::string& choice) {
  if (choice.compare(0, 4, "log:") == 0 && choice.size() > 4) return makeLogDesktop(choice.substr(4));
  const bool detected = choice.empty() || choice == "auto";
  const std::string name = detected ? detectDesktop(getenv) : choice;
  for (const Kind& kind : kKinds)
    if (name == kind.name)
      if (std::unique_ptr<Desktop> made = kind.make(detected)) return made;
  return makeNoDesktop();
}

std::unique_ptr<Desktop> chooseDesktop() {
  const char* choice = getenv("HELIORAMA_DESKTOP");
  return makeDesktop(choice ? choice : "");
}
