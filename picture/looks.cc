#include "picture/looks.h"

#include "platform/files.h"
#include "platform/install.h"

namespace {

// A map file as last seen: its name, and its time and size, so that a
// file replaced under the same name is read again (or tried again, after
// a failure), and an unchanged one is not. "": none (the day map's:
// mundo.pcx, read at the start).
std::string versionOf(const std::string& path) { return path.empty() ? "" : fileVersion(path); }

// Whether a named map held would be kept otherwise for `mostWidth`.
bool notAtNeed(const EarthMap& m, uint32_t mostWidth) {
  return m.pixels && keptSize(m.fileWidth, m.fileHeight, mostWidth).width != m.width;
}

}  // namespace

bool Maps::loadShipped() {
  SharedFile file(dataFile("mundo.pcx").c_str());
  return file.isOpen() && decodePcxMap(file.fd(), &day);
}

// A map a look may name (empty: none, and none held): read when its name
// or file changes or the screen's need does; one that cannot be read is
// one line in *problems, and the picture goes on without it. `asGrey`:
// held as grey levels, where there is memory for them.
void Maps::followOptional(EarthMap* map, Asked* asked, const char* label, const std::string& name,
                          uint32_t mostWidth, bool asGrey, std::vector<std::string>* problems) {
  const std::string version = versionOf(name);
  if (version == asked->version && !notAtNeed(*map, mostWidth)) return;
  asked->version = version;
  asked->problem.clear();
  std::string why;
  if (version.empty()) {
    map->release();
  } else if (!readMapFile(name, map, &why, mostWidth, asGrey)) {
    map->release();
    asked->problem = std::string(label) + ": " + why + "; drawn without them";
    problems->push_back(asked->problem);
  } else if (asGrey) {
    greyMap(map);  // when not read grey; else held in colour, which shades alike
  }
}

void Maps::follow(const Looks& wanted, std::vector<std::string>* problems, uint32_t mostWidth) {
  const std::string version = versionOf(wanted.dayMap);
  if (version != day_.version || (!wanted.dayMap.empty() && notAtNeed(day, mostWidth))) {
    const bool toShipped = wanted.dayMap.empty();
    std::string why;
    day_.problem.clear();
    // The shipped map is the classic picture's: every pixel of it, always.
    if (readMapFile(toShipped ? dataFile("mundo.pcx") : wanted.dayMap, &day, &why, toShipped ? 0 : mostWidth)) {
      day_.version = version;
    } else {
      day_.problem = "Day map " + why + "; drawn with mundo.pcx";
      problems->push_back(day_.problem);
      // Back to the shipped map, unless it is the one held.
      if (!day_.version.empty() && readMapFile(dataFile("mundo.pcx"), &day, &why)) day_.version.clear();
      if (!toShipped) day_.version = version;
    }
  }
  followOptional(&night, &night_, "City lights",
                 !wanted.cityLights ? "" : wanted.nightMap.empty() ? kDefaultNightMap : wanted.nightMap, mostWidth,
                 false, problems);
  // Clouds take only their brightness.
  followOptional(&cloud, &cloud_, "Clouds", wanted.cloudMap, mostWidth, true, problems);
}

std::vector<std::string> Maps::problems() const {
  std::vector<std::string> found;
  for (const Asked* a : {&day_, &night_, &cloud_})
    if (!a->problem.empty()) found.push_back(a->problem);
  return found;
}

void Maps::release() {
  day.release();
  night.release();
  cloud.release();
  day_ = night_ = cloud_ = Asked();
}
