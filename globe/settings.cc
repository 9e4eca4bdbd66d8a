/*
 * Moves the settings between memory and a file of fixed byte layout. Packing and unpacking walk
 * one table of offsets, so both directions agree on where a value lies. Loading checks the version
 * byte before it touches the settings; when that fails, defaults are applied and saved at once.
 * The settings are one shared object, which the panel changes and saves under its mutex.
 */
#include "globe/settings.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"
#include "globe/screen.h"
#include "globe/state.h"

namespace {

// A width of 1 is accessed as uint8_t and any other as int32_t, so a new setting must have one of
// these two types.
struct Field {
  size_t offset;
  size_t width;
  void* (*address)(Settings&);
};

#define FIELD(offset, name) \
  { offset, sizeof(Settings::name), [](Settings& s) -> void* { return &s.name; } }

// Byte 0 is the version. Moving an offset would make existing files load into the wrong settings,
// since their version byte would still match.
const Field kFields[] = {
    FIELD(1, gmtOffset),      FIELD(5, modeFlags),       FIELD(6, paintStars),
    FIELD(7, cityDiameter),   FIELD(11, angleDegrees),   FIELD(15, refreshMinutes),
    FIELD(19, ambientLight),  FIELD(23, starDensity),    FIELD(27, globeMargin),
    FIELD(31, startupDelay),  FIELD(35, starIntensity),  FIELD(36, lightIntensity),
    FIELD(37, backgroundBlue), FIELD(38, backgroundRed), FIELD(39, backgroundGreen),
    FIELD(40, homeCityX),     FIELD(44, homeCityY),
};

#undef FIELD

}  // namespace

void packSettings(const Settings& s, uint8_t out[kSettingsFileSize]) {
  out[0] = kSettingsVersion;
  // The table's accessors take a non-const reference, so they work on a copy.
  Settings copy = s;
  for (const Field& f : kFields) {
    uint32_t value = 0;
    if (f.width == 1) value = *static_cast<uint8_t*>(f.address(copy));
    else value = static_cast<uint32_t>(*static_cast<int32_t*>(f.address(copy)));
    // Low byte first, whatever the machine's own order: a star density of 600 (0x258) is stored as
    // 58 02 00 00.
    for (size_t i = 0; i < f.width; ++i) out[f.offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void unpackSettings(const uint8_t* data, size_t size, Settings& s) {
  // A file that ends inside a field replaces only that field's low bytes,
  // as a read of the field's width that delivers fewer bytes would.
  for (const Field& f : kFields) {
    for (size_t i = 0; i < f.width && f.offset + i < size; ++i) {
      if (f.width == 1) {
        *static_cast<uint8_t*>(f.address(s)) = data[f.offset];
      } else {
        auto* field = static_cast<int32_t*>(f.address(s));
        uint32_t v = static_cast<uint32_t>(*field);
        // Replaces one byte and keeps the others: if the file ends after a first byte of 0x10, an
        // earlier 600 (0x258) becomes 0x210, which is 528.
        v = (v & ~(0xFFu << (8 * i))) | (static_cast<uint32_t>(data[f.offset + i]) << (8 * i));
        *field = static_cast<int32_t>(v);
      }
    }
  }
  if (s.refreshMinutes == 0) s.refreshMinutes = 10;
  // A negative delay from an edited file counts like 0.
  if (s.startupDelay <= 0 || s.startupDelay > 240) s.startupDelay = 20;
}

bool readSettingsFile(Settings* s) {
  uint8_t data[kSettingsFileSize];
  size_t size = 0;
  {
    SharedFile file(kSettingsFileName);
    if (!file.isOpen()) return false;
    size = readFully(file.fd(), data, sizeof data);
  }
  // The size is tested first because an empty file leaves data[0] unset. Up to here *s is
  // untouched, so the caller can still fall back to defaults.
  if (size < 1 || data[0] != kSettingsVersion) return false;
  unpackSettings(data, size, *s);
  return true;
}

void loadSettings() {
  // A directory or FIFO there can neither be read nor replaced.
  if (isOtherThanFile(kSettingsFileName)) fatalError("GLOBE.CFG is not a regular file");
  if (!readSettingsFile(&settings)) createDefaultSettings();
}

void saveSettings() {
  uint8_t data[kSettingsFileSize];
  packSettings(settings, data);
  ReplacingFile file;
  // The commit is reached only when both the open and the write succeeded.
  if (file.open(kSettingsFileName) && file.write(data, sizeof data)) file.commit();
}

// The background colour and home city are not assigned here and keep what s already holds.
void applyDefaults(Settings& s) {
  s.gmtOffset = 0;
  s.modeFlags = idleMode;
  s.paintStars = 0;
  s.cityDiameter = 1;
  s.angleDegrees = 0;
  s.refreshMinutes = 30;
  s.ambientLight = 26;
  s.starDensity = 600;
  s.globeMargin = 25;
  s.startupDelay = 5;
  s.starIntensity = 255;
  s.lightIntensity = 99;
}

void createDefaultSettings() {
  const char notice[] = "GLOBE.CFG old, not found or incorrect. Creating one.";
  const bool interactive = consoleInteractive();
  if (!interactive) fprintf(stderr, "%s\n", notice);  // nobody to press a key
  clearScreen();
  // Each column centres its text on 80 columns: (80 - 52) / 2 is 14, and (80 - 26) / 2 is 27.
  VioWrtCharStr(notice, 52, 8, 14, 0);
  VioWrtCharStr("Press any key to continue.", 26, 9, 27, 0);
  applyDefaults(settings);
  // Saved before the wait, so the file does not depend on a key being pressed.
  saveSettings();
  if (interactive) {
    KBDKEYINFO key;
    KbdCharIn(&key, 0, 0);
  }
  clearScreen();
}

// Reads the flag only when called, so it must run again after idleMode changes, as handleKey does.
void applyPriorityRule() {
  if (settings.modeFlags & idleMode) DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, 31, 0);
  else DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, -31, 0);
}
