#include "picture/frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

std::string picturePath(const std::string& path, size_t k) {
  if (k == 0) return path;
  const size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + std::to_string(k + 1) + path.substr(dot);
}

namespace {

struct Canvas {
  int width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels;
};

std::vector<Canvas> drawn;  // one per monitor size, while a frame is made
Canvas spanning;

void allocate(Canvas* c, int width, int height) {
  c->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3 + 1]);
  if (!c->pixels) fatalError("Not enough memory for the image");
  c->width = width;
  c->height = height;
}

void drawOn(Canvas* c, int32_t margin) {
  pictureWidth = c->width;
  pictureHeight = c->height;
  pictureMargin = margin;
  frameBuffer = c->pixels.get();
}

// The monitor's picture into the spanning one at its place (rows are bottom
// first), cut to it.
void place(const Canvas& from, const Monitor& m) {
  const int x0 = std::max(m.x, 0), x1 = std::min(m.x + from.width, spanning.width);
  for (int row = 0; row < from.height && x1 > x0; ++row) {
    const int top = m.y + from.height - 1 - row;  // from the top of the spanning picture
    if (top < 0 || top >= spanning.height) continue;
    const int to = spanning.height - 1 - top;
    memcpy(spanning.pixels.get() + (static_cast<size_t>(to) * spanning.width + x0) * 3,
           from.pixels.get() + (static_cast<size_t>(row) * from.width + (x0 - m.x)) * 3,
           static_cast<size_t>(x1 - x0) * 3);
  }
}

}  // namespace

void releaseFrame() {
  drawn.clear();
  spanning = Canvas();
}

std::vector<DesktopPicture> drawFrame(const DesktopLayout& layout, const DATETIME& now, const std::string& path) {
  // Each size once, in the order of the monitors: the first monitor's is
  // the first picture.
  releaseFrame();
  for (const Monitor& m : layout.monitors) {
    const auto same = [&](const Canvas& c) { return c.width == m.width && c.height == m.height; };
    if (std::any_of(drawn.begin(), drawn.end(), same)) continue;
    drawn.emplace_back();
    allocate(&drawn.back(), m.width, m.height);
  }
  for (Canvas& c : drawn) {
    if (quitRequested) break;
    drawOn(&c, marginFor(c.width, c.height));
    composeFrame(now);
  }
  const Monitor& first = layout.monitors.front();
  std::vector<DesktopPicture> pictures;
  if (!layout.spanned || (layout.monitors.size() == 1 && first.x == 0 && first.y == 0 &&
                          first.width == layout.width && first.height == layout.height)) {
    spanning = Canvas();
    for (const Canvas& c : drawn)
      pictures.push_back({c.pixels.get(), c.width, c.height, picturePath(path, pictures.size())});
    return pictures;
  }
  allocate(&spanning, layout.width, layout.height);
  drawOn(&spanning, 0);
  fillBackground();  // where no monitor is
  for (const Monitor& m : layout.monitors)
    for (const Canvas& c : drawn)
      if (c.width == m.width && c.height == m.height) place(c, m);
  return {{spanning.pixels.get(), spanning.width, spanning.height, path}};
}
