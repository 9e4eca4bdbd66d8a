// GNOME's monitors as mutter has them: the text gdbus prints for
// org.gnome.Mutter.DisplayConfig.GetCurrentState.
#include "desktop/mutter_state.h"

#include <algorithm>
#include <cmath>

#include "desktop/backend.h"
#include "desktop/value_text.h"

bool mutterLayout(const std::string& state, DesktopLayout* layout) {
  Value top;
  if (!readValue(state, &top) || top.kind != Value::list) return false;
  // (serial, monitors, logical monitors, properties); a monitor is
  // ((connector, ...), modes, properties), a mode (id, width, height, ...,
  // properties), a logical monitor (x, y, scale, transform, primary,
  // monitors, properties).
  const auto currentMode = [&](const std::string& connector, int* width, int* height) {
    for (const Value& monitor : top[1].items) {
      if (monitor[0][0].text != connector) continue;
      for (const Value& mode : monitor[1].items)
        if (mode[6].at("is-current").x == 1 && mode[1].x >= 1 && mode[1].x <= 32767 && mode[2].x >= 1 &&
            mode[2].x <= 32767) {
          *width = static_cast<int>(mode[1].x);
          *height = static_cast<int>(mode[2].x);
          return true;
        }
    }
    return false;
  };
  // In the logical layout a monitor of scale s shows a spanned picture at s
  // times its logical size: the picture is made at the largest scale, sharp
  // on the monitors of that scale.
  const bool logical = top[3].at("layout-mode").x == 1;
  double most = 1;
  for (const Value& l : top[2].items) most = std::max(most, l[2].x);
  layout->spanned = true;
  layout->width = layout->height = 0;
  layout->monitors.clear();
  for (const Value& l : top[2].items) {
    const std::string name = l[5][0][0].text;
    int modeWidth, modeHeight;
    const double s = l[2].x, turn = l[3].x, factor = logical ? most : 1;
    if (!currentMode(name, &modeWidth, &modeHeight) || !(s > 0 && s <= 16) || !(turn >= 0 && turn <= 7))
      return false;
    if (static_cast<int>(turn) % 2 == 1) std::swap(modeWidth, modeHeight);  // turned a quarter
    // Logical sizes are the mode's divided by the scale, rounded.
    double w = modeWidth, h = modeHeight;
    if (logical) {
      w = std::round(w / s) * most;
      h = std::round(h / s) * most;
    }
    const double x = l[0].x * factor, y = l[1].x * factor;
    if (!(w >= 1 && h >= 1 && x >= 0 && y >= 0 && x + w <= 32767 && y + h <= 32767)) return false;
    const Monitor m = {name, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                       static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    layout->width = std::max(layout->width, m.x + m.width);
    layout->height = std::max(layout->height, m.y + m.height);
    if (l[4].x == 1) layout->monitors.insert(layout->monitors.begin(), m);
    else layout->monitors.push_back(m);
  }
  return !layout->monitors.empty();
}
