#include "picture/looks.h"

#include "picture/earthmap.h"
#include "platform/install.h"

Looks looks;

namespace {

// The names last asked for; a name that failed is not read again until
// it changes. The day map starts as mundo.pcx ("").
std::string dayAsked;
std::string nightAsked;

}  // namespace

void setLooks(const Looks& wanted, std::vector<std::string>* problems) {
  if (wanted.dayMap != dayAsked) {
    const bool toShipped = wanted.dayMap.empty();
    std::string why;
    if (readMapFile(toShipped ? dataFile("mundo.pcx") : wanted.dayMap, &dayMap, &why)) {
      dayAsked = wanted.dayMap;
    } else {
      problems->push_back("Day map " + why + "; drawn with mundo.pcx");
      // Back to the shipped map, unless it is the one held.
      if (!dayAsked.empty() && readMapFile(dataFile("mundo.pcx"), &dayMap, &why)) dayAsked.clear();
      if (!toShipped) dayAsked = wanted.dayMap;
    }
  }
  const std::string night = !wanted.cityLights ? "" : wanted.nightMap.empty() ? kDefaultNightMap : wanted.nightMap;
  if (night != nightAsked) {
    nightAsked = night;
    std::string why;
    if (night.empty()) {
      nightMap.release();
    } else if (!readMapFile(night, &nightMap, &why)) {
      nightMap.release();
      problems->push_back("City lights: " + why + "; drawn without them");
    }
  }
  looks = wanted;
}
