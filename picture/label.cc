#include "picture/label.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The face, found and opened once: fontconfig's choice for a bold sans.
struct Font {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::string problem;
};

Font& font() {
  static Font f;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string file;
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
      FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
      FcConfigSubstitute(config, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
          file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
      FcConfigDestroy(config);
    }
    if (file.empty()) {
      f.problem = "Labels: no font found (fontconfig; fonts-dejavu-core has one)";
    } else if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, file.c_str(), 0, &f.face) != 0) {
      f.problem = "Labels: cannot read the font " + file;
      f.face = nullptr;
    }
  });
  return f;
}

// The code points of UTF-8 text; a byte that does not decode stands for itself.
std::vector<uint32_t> codePoints(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t k = 0; k < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[k]);
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = more ? b & (0x3F >> more) : b;
    int n = 0;
    while (n < more && k + 1 + n < text.size() && (static_cast<uint8_t>(text[k + 1 + n]) & 0xC0) == 0x80)
      c = c << 6 | (static_cast<uint8_t>(text[k + 1 + n++]) & 0x3F);
    out.push_back(n == more ? c : b);
    k += 1 + (n == more ? more : 0);
  }
  return out;
}

}  // namespace

bool labelFontReady(std::string* why) {
  const Font& f = font();
  *why = f.problem;
  return f.face != nullptr;
}

void drawLabel(const Picture& p, const std::string& text, int64_t column, int64_t row, int64_t size) {
  Font& f = font();
  if (!f.face || text.empty()) return;
  // A size that reads at any picture size: a 70th of the globe, at least 12.
  const int pixels = static_cast<int>(std::clamp<int64_t>(p.globeDiameter / 70, 12, 200));
  if (FT_Set_Pixel_Sizes(f.face, 0, pixels) != 0) return;
  const int outline = std::max(1, pixels / 12);
  const int ascent = static_cast<int>(f.face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-f.face->size->metrics.descender >> 6);

  // The text's coverage, top row first, with room for the outline.
  const std::vector<uint32_t> points = codePoints(text);
  int width = 0;
  for (uint32_t c : points)
    if (FT_Load_Char(f.face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(f.face->glyph->advance.x >> 6);
  const int w = width + 2 * outline, h = ascent + descent + 2 * outline;
  std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
  int pen = outline;
  for (uint32_t c : points) {
    if (FT_Load_Char(f.face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = f.face->glyph;
    // Only grey coverage, a byte a pixel (a bitmap font's mono glyphs are not).
    const bool grey = g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && g->bitmap.pitch >= static_cast<int>(g->bitmap.width);
    for (unsigned y = 0; grey && y < g->bitmap.rows; ++y)
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        const int tx = pen + g->bitmap_left + static_cast<int>(x), ty = outline + ascent - g->bitmap_top + static_cast<int>(y);
        if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
        uint8_t& at = ink[static_cast<size_t>(ty) * w + tx];
        at = std::max(at, g->bitmap.buffer[y * g->bitmap.pitch + x]);
      }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  // The outline: the text's coverage spread by `outline` pixels.
  std::vector<uint8_t> edge(ink.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t most = 0;
      for (int dy = -outline; dy <= outline; ++dy)
        for (int dx = -outline; dx <= outline; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sx < w && sy >= 0 && sy < h) most = std::max(most, ink[static_cast<size_t>(sy) * w + sx]);
        }
      edge[static_cast<size_t>(y) * w + x] = most;
    }

  // Beside the marker, a gap of half the text's height; rows count up from
  // the picture's bottom, the text's down from its top.
  const int64_t gap = pixels / 2;
  int64_t left = column + size + gap;
  if (left + w > p.pictureWidth) left = column - gap - w;
  const int64_t top = row + size / 2 + h / 2;  // the text's first row, as the picture counts
  for (int y = 0; y < h; ++y) {
    const int64_t pictureRow = top - y;
    if (pictureRow < 0 || pictureRow >= p.pictureHeight) continue;
    for (int x = 0; x < w; ++x) {
      const int64_t pictureColumn = left + x;
      if (pictureColumn < 0 || pictureColumn >= p.pictureWidth) continue;
      const unsigned dark = edge[static_cast<size_t>(y) * w + x], light = ink[static_cast<size_t>(y) * w + x];
      if (!dark) continue;
      uint8_t* px = p.frameBuffer + pictureRow * p.pictureStride + pictureColumn * 3;
      for (int k = 0; k < 3; ++k) {
        const unsigned shaded = px[k] * (255 - dark) / 255;  // the outline: black by its coverage
        px[k] = static_cast<uint8_t>(shaded + (255 - shaded) * light / 255);  // the text: white by its coverage
      }
    }
  }
}
