#include "picture/looks.h"

#include "picture/earthmap.h"
#include "platform/install.h"

Looks looks;

namespace {

// The names last asked for; a name that failed is not read again until
// it changes. The day map starts as mundo.pcx ("").
std::string dayAsked;
std::string nightAsked;
// Why the maps named now could not be read (empty: they were).
std::string dayProblem;
std::string nightProblem;

}  // namespace

void setLooks(const Looks& wanted, std::vector<std::string>* problems) {
  if (wanted.dayMap != dayAsked) {
    const bool toShipped = wanted.dayMap.empty();
    std::string why;
    dayProblem.clear();
    if (readMapFile(toShipped ? dataFile("mundo.pcx") : wanted.dayMap, &dayMap, &why)) {
      dayAsked = wanted.dayMap;
    } else {
      dayProblem = "Day map " + why + "; drawn with mundo.pcx";
      problems->push_back(dayProblem);
      // Back to the shipped map, unless it is the one held.
      if (!dayAsked.empty() && readMapFile(dataFile("mundo.pcx"), &dayMap, &why)) dayAsked.clear();
      if (!toShipped) dayAsked = wanted.dayMap;
    }
  }
  const std::string night = !wanted.cityLights ? "" : wanted.nightMap.empty() ? kDefaultNightMap : wanted.nightMap;
  if (night != nightAsked) {
    nightAsked = night;
    nightProblem.clear();
    std::string why;
    if (night.empty()) {
      nightMap.release();
    } else if (!readMapFile(night, &nightMap, &why)) {
      nightMap.release();
      nightProblem = "City lights: " + why + "; drawn without them";
      problems->push_back(nightProblem);
    }
  }
  looks = wanted;
}

std::vector<std::string> mapProblems() {
  std::vector<std::string> found;
  for (const std::string* p : {&dayProblem, &nightProblem})
    if (!p->empty()) found.push_back(*p);
  return found;
}
