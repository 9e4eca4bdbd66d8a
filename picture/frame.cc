#include "picture/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/backdrop.h"
#include "picture/globe.h"
#include "picture/home_label.h"
#include "picture/label.h"

bool composeFrame(Picture* picture, const DATETIME& now, std::string* why) {
  Picture& p = *picture;
  p.ambientFactor = p.settings.ambientLight / 100.0;
  p.lightFactor = p.settings.lightIntensity / 99.0;
  fillBackground(p);
  drawStars(p);
  computeSunGeometryAt(&p, now);
  drawGlobe(p);
  if (!drawCityMarkers(p)) {
    *why = "Error opening file USERS.NFO";
    return false;
  }
  int64_t column, row;
  if (p.looks.labels && markerPlace(p, p.settings.homeCityX, p.settings.homeCityY, &column, &row))
    drawLabel(p, homeLabelText(p.settings.homeCityX, p.settings.homeCityY, now), column, row, markerSize(p));
  return true;
}

int32_t marginFor(const Picture& p, int32_t width, int32_t height) {
  const int64_t margin = p.settings.globeMargin;
  // A narrow or portrait picture: the globe fits across it too.
  const int64_t diameter = std::min(static_cast<int64_t>(p.screenHeight), static_cast<int64_t>(width)) - 2 * margin;
  // Half the rows the globe leaves, rounded up: never a larger globe.
  const int64_t spare = static_cast<int64_t>(height) - diameter;
  const int64_t centred = spare >= 0 ? (spare + 1) / 2 : -((-spare) / 2);
  return static_cast<int32_t>(std::clamp<int64_t>(std::max(margin, centred), INT32_MIN, INT32_MAX));
}

uint32_t mapNeedOf(const Picture& with, const DesktopLayout& layout) {
  int64_t largest = 0;
  for (const Monitor& m : layout.monitors)
    largest = std::max<int64_t>(largest, static_cast<int64_t>(m.height) - 2 * marginFor(with, m.width, m.height));
  return static_cast<uint32_t>(std::ceil(M_PI * static_cast<double>(std::clamp<int64_t>(largest, 1, 65535))));
}

std::string picturePath(const std::string& path, size_t k) {
  if (k == 0) return path;
  const size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + std::to_string(k + 1) + path.substr(dot);
}

bool Frame::allocate(Canvas* c, int width, int height, std::string* why, const std::string& path, bool inFile) {
  c->stride = bitmapRowBytes(width);
  const size_t bytes = c->stride * height;
  c->path = path;
  // The image file itself, its header, then the rows; in memory where the
  // file system does not map files.
  FileMade made = FileMade::kCannotMap;
  if (inFile) made = c->file.open(path, kBitmapHeaderSize + bytes, &spares_);
  switch (made) {
    case FileMade::kCannotOpen:
      *why = kCannotOpenImage;
      return false;
    case FileMade::kNoRoom:
      *why = kCannotWriteImage;
      return false;
    case FileMade::kCannotMap:
      // Room for the header before the rows: the file is written in one piece.
      if (!c->memory.take(kBitmapHeaderSize + bytes)) {
        *why = "Not enough memory for the image";
        return false;
      }
      c->rows = c->memory.data() + kBitmapHeaderSize;
      c->zero = true;
      break;
    case FileMade::kMade:
      c->rows = c->file.data() + kBitmapHeaderSize;
      c->zero = c->file.fresh();
      break;
  }
  bitmapHeader(width, height, c->rows - kBitmapHeaderSize);
  // A spare file of this size may have held another width: its padding
  // made zero again.
  const size_t padding = c->stride - static_cast<size_t>(width) * 3;
  if (padding && !c->zero)
    for (int y = 0; y < height; ++y) memset(c->rows + c->stride * (y + 1) - padding, 0, padding);
  c->width = width;
  c->height = height;
  return true;
}

bool Frame::commit(std::string* why) {
  const auto name = [&](Canvas* c) {
    if (c->path.empty()) return true;  // a monitor's picture placed in the spanned one
    if (c->file.data()) {
      if (c->file.commit()) return true;
      *why = kCannotWriteImage;
      return false;
    }
    ReplacingFile file;
    if (!file.open(c->path)) {
      *why = kCannotOpenImage;
      return false;
    }
    if (file.writeWhole(c->memory.data(), kBitmapHeaderSize + c->stride * c->height) && file.commit()) return true;
    *why = kCannotWriteImage;
    return false;
  };
  if (spanning_.rows && !name(&spanning_)) return false;
  for (Canvas& c : drawn_)
    if (!name(&c)) return false;
  return true;
}

void Frame::retire(const std::vector<DesktopPicture>& pictures) {
  for (const DesktopPicture& p : pictures) spares_.retire(p.path);
}

namespace {

// Where a picture of width x height is drawn: memory of its own, or a
// monitor's place in the spanned one.
struct Area {
  uint8_t* rows;
  size_t stride;
  int width, height;
  bool zero;  // every pixel zero
};

void drawOn(Picture* p, const Area& a, int32_t margin) {
  p->pictureWidth = a.width;
  p->pictureHeight = a.height;
  p->pictureMargin = margin;
  p->pictureStride = a.stride;
  p->frameBuffer = a.rows;
}

// A picture composed on its area.
bool composeOn(Picture* p, const Area& a, const DATETIME& now, std::string* why) {
  drawOn(p, a, marginFor(*p, a.width, a.height));
  p->frameIsZero = a.zero;
  const bool ok = composeFrame(p, now, why);
  p->frameIsZero = false;
  return ok;
}

// The monitor's place in the spanning picture (rows are bottom first).
Area placeOf(const Area& span, const Monitor& m) {
  const int bottom = span.height - m.y - m.height;
  return {span.rows + static_cast<size_t>(bottom) * span.stride + static_cast<size_t>(m.x) * 3, span.stride, m.width,
          m.height, false};
}

bool inside(const Area& span, const Monitor& m) {
  return m.x >= 0 && m.y >= 0 && m.width <= span.width - m.x && m.height <= span.height - m.y;
}

bool overlaps(const Monitor& a, const Monitor& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A monitor's picture into the spanning one at its place, cut to it.
void place(const Area& span, const Area& from, const Monitor& m) {
  const int x0 = std::max(m.x, 0), x1 = std::min(m.x + from.width, span.width);
  for (int row = 0; row < from.height && x1 > x0; ++row) {
    const int top = m.y + from.height - 1 - row;  // from the top of the spanning picture
    if (top < 0 || top >= span.height) continue;
    const int to = span.height - 1 - top;
    memmove(span.rows + static_cast<size_t>(to) * span.stride + static_cast<size_t>(x0) * 3,
            from.rows + static_cast<size_t>(row) * from.stride + static_cast<size_t>(x0 - m.x) * 3,
            static_cast<size_t>(x1 - x0) * 3);
  }
}

}  // namespace

// The spanned picture: each monitor drawn in place where it lies wholly
// inside and alone (no copy), a later one of the same size copied from it;
// one that overlaps another or reaches outside drawn apart and placed, the
// later monitors over the earlier ones.
bool Frame::drawSpanned(Picture* p, const DesktopLayout& layout, const DATETIME& now, const std::string& path,
                        bool asFiles, std::string* why) {
  if (!allocate(&spanning_, layout.width, layout.height, why, path, asFiles)) return false;
  const Area span = {spanning_.rows, spanning_.stride, spanning_.width, spanning_.height, spanning_.zero};
  drawOn(p, span, 0);
  p->frameIsZero = span.zero;
  fillBackground(*p);  // where no monitor is
  p->frameIsZero = false;
  std::vector<std::pair<const Monitor*, Area>> sources;  // the first picture of each size
  const auto sourceFor = [&](const Monitor& m) -> const Area* {
    for (const auto& [monitor, area] : sources)
      if (monitor->width == m.width && monitor->height == m.height) return &area;
    return nullptr;
  };
  for (const Monitor& m : layout.monitors) {
    if (p->stopped()) return true;
    const bool alone = inside(span, m) && std::none_of(layout.monitors.begin(), layout.monitors.end(),
                                                       [&](const Monitor& o) { return &o != &m && overlaps(m, o); });
    const Area* source = sourceFor(m);
    if (alone && !source) {
      if (!composeOn(p, placeOf(span, m), now, why)) return false;
      sources.emplace_back(&m, placeOf(span, m));
      continue;
    }
    if (!source) {
      Canvas& apart = drawn_.emplace_back();
      if (!allocate(&apart, m.width, m.height, why)) return false;
      const Area area = {apart.rows, apart.stride, apart.width, apart.height, apart.zero};
      if (!composeOn(p, area, now, why)) return false;
      sources.emplace_back(&m, area);
      source = &sources.back().second;
    }
    place(span, *source, m);
  }
  return true;
}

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

void Frame::release() {
  drawn_.clear();
  spanning_ = Canvas();
}

std::vector<DesktopPicture> Frame::draw(const Picture& with, const DesktopLayout& layout, const DATETIME& now,
                                        const std::string& path, std::string* why, bool asFiles) {
  release();
  Picture p = with;
  const Monitor& first = layout.monitors.front();
  std::vector<DesktopPicture> pictures;
  if (layout.spanned && !(layout.monitors.size() == 1 && first.x == 0 && first.y == 0 &&
                          first.width == layout.width && first.height == layout.height)) {
    if (drawSpanned(&p, layout, now, path, asFiles, why))
      pictures.push_back({spanning_.rows, spanning_.width, spanning_.height, path, spanning_.stride});
  } else {
    // Each size once, in the order of the monitors: the first monitor's is
    // the first picture.
    bool ok = true;
    for (const Monitor& m : layout.monitors) {
      const auto same = [&](const Canvas& c) { return c.width == m.width && c.height == m.height; };
      if (!ok || std::any_of(drawn_.begin(), drawn_.end(), same)) continue;
      ok = allocate(&drawn_.emplace_back(), m.width, m.height, why, picturePath(path, drawn_.size()), asFiles);
    }
    for (const Canvas& c : drawn_) {
      if (!ok || p.stopped()) break;
      ok = composeOn(&p, {c.rows, c.stride, c.width, c.height, c.zero}, now, why);
      if (ok) pictures.push_back({c.rows, c.width, c.height, picturePath(path, pictures.size()), c.stride});
    }
    if (!ok) pictures.clear();
  }
  if (pictures.empty()) release();  // a frame that failed holds nothing
  // Spares of sizes this layout no longer has.
  spares_.removeAll();
  return pictures;
}
