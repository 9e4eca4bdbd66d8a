// Which desktop globe talks to: named by HELIORAMA_DESKTOP, else detected
// from the session. A new desktop is one maker and one line here.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "desktop/chooser.h"

namespace {

bool hasWord(const char* list, const char* word) {
  if (!list) return false;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ':');) {
    if (item.size() != strlen(word)) continue;
    bool same = true;
    for (size_t i = 0; i < item.size(); ++i)
      same = same && std::toupper(static_cast<unsigned char>(item[i])) == word[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

bool isCinnamon(const char* currentDesktop) {
  return hasWord(currentDesktop, "X-CINNAMON") || hasWord(currentDesktop, "CINNAMON");
}

std::string detectDesktop(const std::function<const char*(const char*)>& env) {
  const char* current = env("XDG_CURRENT_DESKTOP");
  for (const char* gnomeLike : {"GNOME", "UNITY", "CINNAMON", "X-CINNAMON", "BUDGIE", "BUDGIE-DESKTOP"})
    if (hasWord(current, gnomeLike)) return "gnome";
  if (hasWord(current, "KDE")) return "kde";
  if (hasWord(current, "XFCE")) return "xfce";
  const char* sway = env("SWAYSOCK");
  if ((sway && *sway) || hasWord(current, "SWAY")) return "sway";
  return "x11";
}

std::unique_ptr<Desktop> chooseDesktop() {
  const char* choice = getenv("HELIORAMA_DESKTOP");
  std::string name = choice && *choice ? choice : "auto";
  if (name.compare(0, 4, "log:") == 0 && name.size() > 4) return makeLogDesktop(name.substr(4));
  const bool detected = name == "auto";
  if (detected) name = detectDesktop(getenv);
  std::unique_ptr<Desktop> chosen;
  if (name == "x11") chosen = makeX11Desktop(detected);
  else if (name == "gnome") chosen = makeGnomeDesktop();
  else if (name == "kde") chosen = makeKdeDesktop();
  else if (name == "xfce") chosen = makeXfceDesktop();
  else if (name == "sway") chosen = makeSwayDesktop();
  return chosen ? std::move(chosen) : makeNoDesktop();
}
