// Any answer from the desktops' tools (mutter's state through gdbus, sway's
// and KScreen's JSON, Plasma's screen listing) read as globe reads it: the
// monitors found must be usable sizes, and nothing read outside the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/kde_script.h"
#include "desktop/mutter_state.h"
#include "desktop/sway.h"

namespace {

// Sizes a picture can take; Plasma's listing is bounded later, with the
// others, but never gives an empty monitor.
void check(const DesktopLayout& layout, int most = 32767) {
  for (const Monitor& m : layout.monitors)
    if (m.width < 1 || m.height < 1 || m.width > most || m.height > most) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  DesktopLayout layout;
  if (mutterLayout(text, &layout)) check(layout);
  check(swayLayout(text));
  if (kscreenLayout(text, &layout)) check(layout);
  check(kdeLayout(text), INT32_MAX);
  swayBackgrounds(text);
  return 0;
}
