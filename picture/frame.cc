#include "picture/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/backdrop.h"
#include "picture/globe.h"
#include "picture/canvas.h"

void composeFrame(const DATETIME& now) {
  ambientFactor = settings.ambientLight / 100.0;
  lightFactor = settings.lightIntensity / 99.0;
  fillBackground();
  drawStars();
  computeSunGeometryAt(now);
  drawGlobe();
  drawCityMarkers();
}

int32_t marginFor(int32_t width, int32_t height) {
  const int64_t margin = settings.globeMargin;
  // A narrow or portrait picture: the globe fits across it too.
  const int64_t diameter = std::min(static_cast<int64_t>(screenHeight), static_cast<int64_t>(width)) - 2 * margin;
  // Half the rows the globe leaves, rounded up: never a larger globe.
  const int64_t spare = static_cast<int64_t>(height) - diameter;
  const int64_t centred = spare >= 0 ? (spare + 1) / 2 : -((-spare) / 2);
  return static_cast<int32_t>(std::clamp<int64_t>(std::max(margin, centred), INT32_MIN, INT32_MAX));
}

uint32_t mapNeedOf(const DesktopLayout& layout) {
  int64_t largest = 0;
  for (const Monitor& m : layout.monitors)
    largest = std::max<int64_t>(largest, static_cast<int64_t>(m.height) - 2 * marginFor(m.width, m.height));
  return static_cast<uint32_t>(std::ceil(M_PI * static_cast<double>(std::clamp<int64_t>(largest, 1, 65535))));
}

std::string picturePath(const std::string& path, size_t k) {
  if (k == 0) return path;
  const size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + std::to_string(k + 1) + path.substr(dot);
}

namespace {

// A picture's memory: rows padded to four bytes as the image file has them,
// so that the file is written from it in one piece.
struct Canvas {
  int width = 0, height = 0;
  size_t stride = 0;
  PageMemory memory;
};

std::vector<Canvas> drawn;  // one per monitor size, while a frame is made
Canvas spanning;

void allocate(Canvas* c, int width, int height) {
  c->stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (!c->memory.take(c->stride * height)) fatalError("Not enough memory for the image");
  c->width = width;
  c->height = height;
}

// Where a picture of width x height is drawn: a canvas of its own, or a
// monitor's place in the spanned one.
struct Area {
  uint8_t* rows;
  size_t stride;
  int width, height;
};

void drawOn(const Area& a, int32_t margin) {
  pictureWidth = a.width;
  pictureHeight = a.height;
  pictureMargin = margin;
  pictureStride = a.stride;
  frameBuffer = a.rows;
}

// A picture composed on memory fresh from the system, or filled with the
// background colour already.
void composeOn(const Area& a, int32_t margin, const DATETIME& now) {
  drawOn(a, margin);
  frameIsZero = true;
  composeFrame(now);
  frameIsZero = false;
}

Area whole(const Canvas& c) { return {c.memory.data(), c.stride, c.width, c.height}; }

// The monitor's place in the spanning picture (rows are bottom first).
Area placeOf(const Monitor& m) {
  const int bottom = spanning.height - m.y - m.height;
  return {spanning.memory.data() + static_cast<size_t>(bottom) * spanning.stride + static_cast<size_t>(m.x) * 3,
          spanning.stride, m.width, m.height};
}

bool inside(const Monitor& m) {
  return m.x >= 0 && m.y >= 0 && m.width <= spanning.width - m.x && m.height <= spanning.height - m.y;
}

bool overlaps(const Monitor& a, const Monitor& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A monitor's picture into the spanning one at its place, cut to it.
void place(const Area& from, const Monitor& m) {
  const int x0 = std::max(m.x, 0), x1 = std::min(m.x + from.width, spanning.width);
  for (int row = 0; row < from.height && x1 > x0; ++row) {
    const int top = m.y + from.height - 1 - row;  // from the top of the spanning picture
    if (top < 0 || top >= spanning.height) continue;
    const int to = spanning.height - 1 - top;
    memmove(spanning.memory.data() + static_cast<size_t>(to) * spanning.stride + static_cast<size_t>(x0) * 3,
            from.rows + static_cast<size_t>(row) * from.stride + static_cast<size_t>(x0 - m.x) * 3,
            static_cast<size_t>(x1 - x0) * 3);
  }
}

// The spanned picture: each monitor drawn in place where it lies wholly
// inside and alone (no copy), a later one of the same size copied from it;
// one that overlaps another or reaches outside drawn apart and placed, the
// later monitors over the earlier ones.
void drawSpanned(const DesktopLayout& layout, const DATETIME& now) {
  allocate(&spanning, layout.width, layout.height);
  drawOn(whole(spanning), 0);
  frameIsZero = true;
  fillBackground();  // where no monitor is
  frameIsZero = false;
  std::vector<std::pair<const Monitor*, Area>> sources;  // the first picture of each size
  const auto sourceFor = [&](const Monitor& m) -> const Area* {
    for (const auto& [monitor, area] : sources)
      if (monitor->width == m.width && monitor->height == m.height) return &area;
    return nullptr;
  };
  for (const Monitor& m : layout.monitors) {
    if (quitRequested) return;
    const bool alone = inside(m) && std::none_of(layout.monitors.begin(), layout.monitors.end(), [&](const Monitor& o) {
                         return &o != &m && overlaps(m, o);
                       });
    const Area* source = sourceFor(m);
    if (alone && !source) {
      composeOn(placeOf(m), marginFor(m.width, m.height), now);
      sources.emplace_back(&m, placeOf(m));
      continue;
    }
    if (!source) {
      drawn.emplace_back();
      allocate(&drawn.back(), m.width, m.height);
      composeOn(whole(drawn.back()), marginFor(m.width, m.height), now);
      sources.emplace_back(&m, whole(drawn.back()));
      source = &sources.back().second;
    }
    place(*source, m);
  }
}

}  // namespace

DesktopPicture firstMonitorPicture(const DesktopLayout& layout, const std::vector<DesktopPicture>& frame) {
  DesktopPicture first = frame.front();
  const Monitor& m = layout.monitors.front();
  if (first.width == m.width && first.height == m.height) return first;
  // Spanned: the monitor's place, cut to the picture (rows are bottom first).
  const int x0 = std::clamp(m.x, 0, first.width), y0 = std::clamp(m.y, 0, first.height);
  const int x1 = std::clamp(m.x + m.width, x0, first.width), y1 = std::clamp(m.y + m.height, y0, first.height);
  first.rows += static_cast<size_t>(first.height - y1) * first.rowBytes() + static_cast<size_t>(x0) * 3;
  first.stride = first.rowBytes();
  first.width = x1 - x0;
  first.height = y1 - y0;
  return first;
}

void releaseFrame() {
  drawn.clear();
  spanning = Canvas();
}

std::vector<DesktopPicture> drawFrame(const DesktopLayout& layout, const DATETIME& now, const std::string& path) {
  releaseFrame();
  const Monitor& first = layout.monitors.front();
  if (layout.spanned && !(layout.monitors.size() == 1 && first.x == 0 && first.y == 0 &&
                          first.width == layout.width && first.height == layout.height)) {
    drawSpanned(layout, now);
    return {{spanning.memory.data(), spanning.width, spanning.height, path, spanning.stride}};
  }
  // Each size once, in the order of the monitors: the first monitor's is
  // the first picture.
  std::vector<DesktopPicture> pictures;
  for (const Monitor& m : layout.monitors) {
    const auto same = [&](const Canvas& c) { return c.width == m.width && c.height == m.height; };
    if (std::any_of(drawn.begin(), drawn.end(), same)) continue;
    drawn.emplace_back();
    allocate(&drawn.back(), m.width, m.height);
  }
  for (const Canvas& c : drawn) {
    if (quitRequested) break;
    composeOn(whole(c), marginFor(c.width, c.height), now);
    pictures.push_back({c.memory.data(), c.width, c.height, picturePath(path, pictures.size()), c.stride});
  }
  return pictures;
}
