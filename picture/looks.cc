#include "picture/looks.h"

#include "picture/earthmap.h"
#include "platform/files.h"
#include "platform/install.h"

Looks looks;

namespace {

// A map file as last seen: its name, and its time and size, so that a
// file replaced under the same name is read again (or tried again, after
// a failure), and an unchanged one is not. "": none (the day map's:
// mundo.pcx, read at the start).
std::string versionOf(const std::string& path) { return path.empty() ? "" : fileVersion(path); }

std::string dayAsked;
std::string dayProblem;  // why the day map named now could not be read (empty: it was)

// Whether a named map held would be kept otherwise for `mostWidth`.
bool notAtNeed(const EarthMap& m, uint32_t mostWidth) {
  return m.pixels && keptSize(m.fileWidth, m.fileHeight, mostWidth).width != m.width;
}

// A map a look may name (empty: none, and none held): read when its name
// or file changes or the screen's need does; one that cannot be read is
// one line in *problems, and the picture goes on without it.
struct OptionalMap {
  EarthMap* map;
  const char* label;  // "City lights"
  std::string asked, problem;

  void follow(const std::string& name, uint32_t mostWidth, std::vector<std::string>* problems) {
    const std::string version = versionOf(name);
    if (version == asked && !notAtNeed(*map, mostWidth)) return;
    asked = version;
    problem.clear();
    std::string why;
    if (version.empty()) {
      map->release();
    } else if (!readMapFile(name, map, &why, mostWidth)) {
      map->release();
      problem = std::string(label) + ": " + why + "; drawn without them";
      problems->push_back(problem);
    }
  }
};
OptionalMap night{&nightMap, "City lights", "", ""};
OptionalMap clouds{&cloudMap, "Clouds", "", ""};

}  // namespace

void setLooks(const Looks& wanted, std::vector<std::string>* problems, uint32_t mostWidth) {
  const std::string day = versionOf(wanted.dayMap);
  if (day != dayAsked || (!wanted.dayMap.empty() && notAtNeed(dayMap, mostWidth))) {
    const bool toShipped = wanted.dayMap.empty();
    std::string why;
    dayProblem.clear();
    // The shipped map is the classic picture's: every pixel of it, always.
    if (readMapFile(toShipped ? dataFile("mundo.pcx") : wanted.dayMap, &dayMap, &why, toShipped ? 0 : mostWidth)) {
      dayAsked = day;
    } else {
      dayProblem = "Day map " + why + "; drawn with mundo.pcx";
      problems->push_back(dayProblem);
      // Back to the shipped map, unless it is the one held.
      if (!dayAsked.empty() && readMapFile(dataFile("mundo.pcx"), &dayMap, &why)) dayAsked.clear();
      if (!toShipped) dayAsked = day;
    }
  }
  night.follow(!wanted.cityLights ? "" : wanted.nightMap.empty() ? kDefaultNightMap : wanted.nightMap, mostWidth,
               problems);
  clouds.follow(wanted.cloudMap, mostWidth, problems);
  looks = wanted;
}

std::vector<std::string> mapProblems() {
  std::vector<std::string> found;
  for (const std::string* p : {&dayProblem, &night.problem, &clouds.problem})
    if (!p->empty()) found.push_back(*p);
  return found;
}
