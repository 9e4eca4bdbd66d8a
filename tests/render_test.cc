#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/system.h"
#include "picture/atmosphere.h"
#include "picture/backdrop.h"
#include "picture/frame.h"
#include "picture/earthmap.h"
#include "picture/globe.h"
#include "picture/looks.h"
#include "picture/png_file.h"
#include "picture/shade.h"
#include "picture/sun_position.h"
#include "globe/render_once.h"
#include "globe/state.h"
#include "test_util.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 4096;

// A frame with guard bytes on both sides, a plain white true-colour map and
// the default settings.
class RenderTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    applyDefaults(p.settings);
    p.settings.cityDiameter = 0;  // no markers unless a test writes a city list
    p.settings.backgroundBlue = 1;
    p.settings.backgroundGreen = 2;
    p.settings.backgroundRed = 3;
    quitRequested = 0;
    p.quitRequested = &quitRequested;
    p.dayMap = &maps.day;
    p.nightMap = &maps.night;
    p.cloudMap = &maps.cloud;
    useScreen(400, 250);
    maps.day.width = 64;
    maps.day.height = 32;
    maps.day.trueColour = true;
    maps.day.pixels = takePages(64 * 32 * 3);
    memset(maps.day.pixels, 255, 64 * 32 * 3);
  }
  void TearDown() override {
    maps.release();
    quitRequested = 0;
    InTempDir::TearDown();
  }

  void useScreen(int32_t w, int32_t h) {
    p.pictureWidth = w;
    p.pictureStride = static_cast<size_t>(w) * 3;
    p.screenHeight = p.pictureHeight = h;
    storage.assign(static_cast<size_t>(w) * h * 3 + 2 * kGuardBytes, kGuard);
    p.frameBuffer = storage.data() + kGuardBytes;
  }

  bool guardsIntact() const {
    for (size_t k = 0; k < kGuardBytes; ++k)
      if (storage[k] != kGuard || storage[storage.size() - 1 - k] != kGuard) return false;
    return true;
  }

  const uint8_t* pixel(int x, int y) const { return p.frameBuffer + (y * p.pictureWidth + x) * 3; }
  bool isBackground(int x, int y) const {
    const uint8_t* p = pixel(x, y);
    return p[0] == 1 && p[1] == 2 && p[2] == 3;
  }

  void render(int month = 3, int day = 21, int hour = 12, int minute = 0) {
    p.pictureMargin = p.settings.globeMargin;
    std::string why;
    ASSERT_TRUE(composeFrame(&p, DATETIME{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0, 0,
                                          static_cast<uint8_t>(day), static_cast<uint8_t>(month), 2026},
                             &why))
        << why;
  }

  // The maps `wanted` names read, and its looks in force.
  void follow(const Looks& wanted, std::vector<std::string>* problems) {
    maps.follow(wanted, problems);
    p.looks = wanted;
  }

  void writeCities(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes;
    for (int16_t v : values) {
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    writeBytes("users.nfo", bytes);
  }

  std::vector<uint8_t> storage;
  Picture p;
};

TEST_F(RenderTest, SunTiltOverTheYear) {
  struct Case {
    int month, day;
    double delta;
  } cases[] = {{1, 1, 0.41},      {3, 15, 0.074946}, {4, 1, 0},      {10, 1, 0},
               {6, 21, -0.361505}, {6, 30, -0.40118}, {7, 1, -0.41}, {12, 31, 0.40559}};
  for (const Case& c : cases) {
    DATETIME when = {12, 0, 0, 0, static_cast<uint8_t>(c.day), static_cast<uint8_t>(c.month), 2026};
    computeSunGeometryAt(&p, when);
    EXPECT_NEAR(std::asin(p.sunA), c.delta, 1e-5) << c.month << "/" << c.day;
  }
}

TEST_F(RenderTest, HoursOffsetsAndRotation) {
  struct Case {
    int hour, minute, gmt;
    uint8_t modes;
    int angle;
    double rotation;
  } cases[] = {
      {23, 0, 2, staticSun, 0, 6.2832 * 60 / 1440 - 1.5708 + 6.2832},   // h = 1
      {0, 0, -1, staticSun, 0, 6.2832 * 1380 / 1440 - 1.5708},          // h = 23
      {12, 0, 12, staticSun, 0, 6.2832 - 1.5708},                       // h = 24 stays
      {12, 0, 0, staticSun, 0, 3.1416 - 1.5708},                        // sun over the middle
      {12, 0, 0, staticSun, 90, 3.1416},
      {7, 45, 0, 0, 0, 1.5708},                                         // fixed earth
      {7, 45, 0, 0, 359, 359 * 6.2832 / 360 + 1.5708 - 6.2832},
  };
  for (const Case& c : cases) {
    p.settings.gmtOffset = c.gmt;
    p.settings.modeFlags = c.modes;
    p.settings.angleDegrees = c.angle;
    DATETIME when = {static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute), 0, 0, 1, 4, 2026};
    computeSunGeometryAt(&p, when);
    EXPECT_NEAR(p.globeRotation, c.rotation, 1e-12) << c.hour << "h " << c.gmt;
    EXPECT_GE(p.globeRotation, 0);
    EXPECT_LT(p.globeRotation, 6.2832);
  }
  p.pictureMargin = 16;
  computeSunGeometryAt(&p, DATETIME{0, 0, 0, 0, 1, 1, 2026});
  EXPECT_EQ(p.globeDiameter, 250 - 32);
  EXPECT_EQ(p.globeRadius, 109.0);
  EXPECT_EQ(p.globeCentreColumn, 200);
}

TEST_F(RenderTest, GlobeRowsAndEdges) {
  p.settings.ambientLight = 99;  // everything bright on a white map
  render();
  const int margin = 25, r = 100, cx = 200;
  for (int x = 0; x < 400; ++x) EXPECT_TRUE(isBackground(x, margin)) << x;  // row 0: w = 0
  EXPECT_FALSE(isBackground(cx - r, margin + r));
  EXPECT_FALSE(isBackground(cx + r, margin + r));
  EXPECT_TRUE(isBackground(cx - r - 1, margin + r));
  EXPECT_TRUE(isBackground(cx + r + 1, margin + r));
  EXPECT_EQ(pixel(cx, margin + r)[0], 255);  // noon at Greenwich: L limited to 1
  EXPECT_TRUE(guardsIntact());
  render(3, 21, 0, 0);
  EXPECT_EQ(pixel(cx, margin + r)[0], 252);  // midnight: the ambient 0.99 alone
}

// A stop ends every step at once, the fill, the stars, the globe rows and
// the city list: past the fill's first pixel the frame is left as it was
// (the image is then thrown away).
TEST_F(RenderTest, StopRequestLeavesTheFrameUnpainted) {
  quitRequested = 1;
  p.settings.cityDiameter = 1;
  p.settings.paintStars = 1;
  p.settings.starDensity = 3000;
  writeCities({1024, 512, 30000});
  render();
  const size_t frameBytes = static_cast<size_t>(p.pictureWidth) * p.pictureHeight * 3;
  size_t painted = 0;
  for (size_t k = 3; k < frameBytes; ++k) painted += p.frameBuffer[k] != kGuard;
  EXPECT_EQ(painted, 0u);
}

TEST_F(RenderTest, StarGeneratorAndField) {
  starSeed(1);
  int low = 32767, high = 0;
  for (int i = 0; i < 100000; ++i) {
    int r = starRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_LT(low, 10);
  EXPECT_GT(high, 32757);

  useScreen(64, 48);
  p.settings.globeMargin = 1000;  // no globe
  p.settings.paintStars = 1;
  p.settings.starDensity = 5000;
  p.settings.starIntensity = 200;
  render();
  std::vector<uint8_t> first(p.frameBuffer, p.frameBuffer + 64 * 48 * 3);
  for (int x = 0; x < 64; ++x) EXPECT_TRUE(isBackground(x, 0));
  for (int y = 0; y < 48; ++y) EXPECT_TRUE(isBackground(0, y));
  // Every star of the sequence is there, 2 x 2 exactly for r3 >= 22,938.
  starSeed(1);
  int big = 0;
  for (int i = 0; i < 5000; ++i) {
    int r1 = starRandom(), r2 = starRandom(), r3 = starRandom();
    int x = 1 + 62 * r1 / 32768, y = 1 + 46 * r2 / 32768;
    EXPECT_EQ(pixel(x, y)[1], 200);
    if (r3 >= 22938) {
      ++big;
      EXPECT_EQ(pixel(x + 1, y + 1)[0], 200);
    }
  }
  EXPECT_GT(big, 0);
  render();
  EXPECT_EQ(std::vector<uint8_t>(p.frameBuffer, p.frameBuffer + 64 * 48 * 3), first);
  EXPECT_TRUE(guardsIntact());

  p.settings.paintStars = 2;
  render();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_TRUE(isBackground(x, y));
}

TEST_F(RenderTest, CityMarkers) {
  p.settings.cityDiameter = 1;
  p.settings.homeCityX = 1024;
  p.settings.homeCityY = 0;
  // Greenwich on the equator, the home city at the South Pole twice, a city
  // on the far side, no end mark (the list ends with the file).
  writeCities({1024, 512, 1024, 0, 1024, 0, 30, 512});
  render();
  const uint8_t* greenwich = pixel(199, 25 + 102);
  EXPECT_EQ(greenwich[2], 255);
  EXPECT_EQ(greenwich[0], 0);
  const uint8_t* home = pixel(200, 25 + 2);
  EXPECT_EQ(std::vector<uint8_t>(home, home + 3), (std::vector<uint8_t>{255, 255, 50}));

  // An end mark alone paints nothing, even with the home city at (0, 0).
  p.settings.homeCityX = p.settings.homeCityY = 0;
  writeCities({30000, 1024, 512});
  p.settings.ambientLight = 0;
  render();
  EXPECT_EQ(pixel(199, 127)[2], pixel(198, 127)[2]);

  p.settings.cityDiameter = 3;
  writeCities({1024, 512, 30000});
  render();
  int red = 0;
  for (int y = 120; y < 140; ++y)
    for (int x = 190; x < 210; ++x) red += pixel(x, y)[2] == 255 && pixel(x, y)[0] == 0;
  EXPECT_EQ(red, 9);
}

// The list gone: the picture says so (the program ends with it).
TEST_F(RenderTest, AMissingCityListIsTold) {
  p.settings.cityDiameter = 1;
  EXPECT_FALSE(drawCityMarkers(p));
  std::string why;
  EXPECT_FALSE(composeFrame(&p, DATETIME{12, 0, 0, 0, 21, 3, 2026}, &why));
  EXPECT_EQ(why, "Error opening file USERS.NFO");
}

// Whatever an edited settings file holds, nothing is written outside the
// frame and nothing read outside the map (ASan watches the map).
TEST_F(RenderTest, WorstSettingsStayInsideFrameAndMap) {
  struct Case {
    int32_t margin, angle, ambient, diameter, homeX, homeY, gmt, density;
    uint8_t light, modes, stars;
  } cases[] = {
      {-1000, 0, 26, 1, 0, 0, 0, 10, 99, 0, 1},
      {100000, 0, 26, 1, 0, 0, 0, 10, 99, 0, 1},
      {INT_MIN / 2, -100000, -50, 1000, 1000000000, -1000000000, INT_MAX, 0, 255, 1, 1},
      {INT_MAX / 2, 1000000000, 1000000000, -5, 2047, 1023, INT_MIN, 100, 255, 0, 1},
      {124, 359, 99, 9, 1024, 512, -12, 10000, 99, 1, 1},
      {-3, 720, -1000000000, 9, 1024, 512, 12, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    for (auto [w, h] : {std::pair{400, 250}, std::pair{100, 300}, std::pair{3, 3}, std::pair{1, 1}}) {
      useScreen(w, h);
      p.settings.globeMargin = c.margin;
      p.settings.angleDegrees = c.angle;
      p.settings.ambientLight = c.ambient;
      p.settings.cityDiameter = c.diameter;
      p.settings.homeCityX = c.homeX;
      p.settings.homeCityY = c.homeY;
      p.settings.gmtOffset = c.gmt;
      p.settings.starDensity = c.density;
      p.settings.lightIntensity = c.light;
      p.settings.modeFlags = c.modes;
      p.settings.paintStars = c.stars;
      writeCities({1024, 512, 2047, 1023, -32768, 32767, 0, 0, static_cast<int16_t>(c.homeX),
                   static_cast<int16_t>(c.homeY), 30000});
      render();
      EXPECT_TRUE(guardsIntact()) << c.margin << " at " << w << "x" << h;
      EXPECT_GE(p.globeRotation, 0);
      EXPECT_LT(p.globeRotation, 6.2832);
    }
  }
}

}  // namespace

namespace {

// The globe's margin on monitors of other sizes: the screen's diameter
// where it fits, less where it does not, in both directions, centred
// (never larger).
TEST(FrameTest, MarginForOtherMonitors) {
  struct Case {
    int32_t screen, margin, width, height, expected;
  } cases[] = {
      {720, 10, 1280, 720, 10},     // the screen itself
      {720, 10, 800, 600, 10},      // smaller: 580, the same margin
      {720, 10, 1920, 1080, 190},   // taller: 700 centred
      {720, 10, 1920, 1081, 191},   // an odd spare row: 699, not 701
      {720, 10, 600, 800, 110},     // portrait: 580 across, centred in 800
      {720, 10, 500, 720, 120},     // narrow: 480 across
      {720, 10, 720, 720, 10},      // square: as tall as it is wide
      {100, -5, 100, 100, -5},      // a globe larger than the screen, cut alike
      {100, -5, 101, 101, -4},
      {100, -5, 90, 100, 0},        // narrow: 100 across, cut at the sides alike
      {100, 1000, 3000, 2000, 1950}, // no globe: -1900 on the screen, -1900 here
  };
  for (const Case& c : cases) {
    Picture p;
    p.screenHeight = c.screen;
    p.settings.globeMargin = c.margin;
    EXPECT_EQ(marginFor(p, c.width, c.height), c.expected) << c.screen << " " << c.margin << " " << c.width << "x" << c.height;
  }
}

// The true Sun against the almanac: the declination at the equinox and the
// solstices of 2026 (to 0.05 degree), the equation of time at its extremes
// and where it crosses zero (to 0.3 minute, under 0.1 degree of longitude).
TEST(SunPositionTest, AgainstTheAlmanac) {
  const struct {
    DATETIME utc;
    double declination;  // degrees; NAN: not checked
    double equationOfTime;  // minutes; NAN: not checked
  } cases[] = {
      {{14, 46, 0, 0, 20, 3, 2026}, 0, NAN},         // March equinox
      {{8, 24, 0, 0, 21, 6, 2026}, 23.436, NAN},     // June solstice
      {{20, 50, 0, 0, 21, 12, 2026}, -23.436, NAN},  // December solstice
      {{12, 0, 0, 0, 3, 11, 2026}, NAN, 16.4},
      {{12, 0, 0, 0, 11, 2, 2026}, NAN, -14.2},
      {{12, 0, 0, 0, 15, 4, 2026}, NAN, 0.0},
      {{12, 0, 0, 0, 1, 9, 2026}, NAN, 0.0},
  };
  for (const auto& c : cases) {
    const SunPosition sun = sunPositionAt(c.utc);
    if (!std::isnan(c.declination)) {
      EXPECT_NEAR(sun.declination * 180 / M_PI, c.declination, 0.05) << int(c.utc.month) << "/" << int(c.utc.day);
    }
    if (!std::isnan(c.equationOfTime)) {
      EXPECT_NEAR(sun.equationOfTime, c.equationOfTime, 0.3) << int(c.utc.month) << "/" << int(c.utc.day);
    }
  }
}

// The true Sun lights the same pole as the classic one at each solstice
// (the frame's axis points south), by the almanac's 23.44 degrees.
TEST(SunPositionTest, TheSummerPoleIsLit) {
  Picture p;
  p.pictureWidth = p.pictureHeight = 100;
  p.pictureMargin = 10;
  for (const DATETIME& solstice : {DATETIME{8, 24, 0, 0, 21, 6, 2026}, DATETIME{20, 50, 0, 0, 21, 12, 2026}}) {
    computeSunGeometryAt(&p, solstice);
    const double classic = p.sunA;
    p.looks.trueSun = true;
    computeSunGeometryAt(&p, solstice);
    p.looks.trueSun = false;
    EXPECT_GT(classic * p.sunA, 0) << int(solstice.month);
    EXPECT_NEAR(std::fabs(std::asin(p.sunA)) * 180 / M_PI, 23.44, 0.05) << int(solstice.month);
  }
}

// Off, the picture is the one it always was; on, the Sun moves.
TEST(SunPositionTest, OnlyWhenAsked) {
  const DATETIME now = {12, 0, 0, 0, 3, 11, 2026};
  Picture p;
  p.pictureWidth = p.pictureHeight = 100;
  p.pictureMargin = 10;
  computeSunGeometryAt(&p, now);
  const double a = p.sunA, b = p.sunB, c = p.sunC;
  p.looks.trueSun = true;
  computeSunGeometryAt(&p, now);
  p.looks.trueSun = false;
  EXPECT_NE(std::make_tuple(a, b, c), std::make_tuple(p.sunA, p.sunB, p.sunC));
  EXPECT_NEAR(std::asin(p.sunA) * 180 / M_PI, 15.3, 0.2);  // the November Sun (south of the equator), not the wave's
  computeSunGeometryAt(&p, now);
  EXPECT_EQ(std::make_tuple(a, b, c), std::make_tuple(p.sunA, p.sunB, p.sunC));
}

}  // namespace

// A spanned frame holds each monitor's own picture at its place, the
// background where no monitor is; per monitor, one picture a size, the
// later ones named "-2", "-3".
TEST_F(RenderTest, FramesForSeveralMonitors) {
  useScreen(64, 48);
  p.settings.globeMargin = 4;
  const DATETIME when = {12, 0, 0, 0, 21, 3, 2026};
  Frame memory;
  std::string why;
  const auto drawFrame = [&](const DesktopLayout& layout, const char* path) {
    return memory.draw(p, layout, when, path, &why);
  };
  const std::vector<DesktopPicture> alone = drawFrame({32, 24, true, {{"", 0, 0, 32, 24}}}, "/d/ZGLOB007.BMP");
  ASSERT_EQ(alone.size(), 1u);
  const std::vector<uint8_t> small(alone[0].rows, alone[0].rows + 32 * 24 * 3);

  // 64x48 and two 32x24 below it on a 128x48 root; the larger one first.
  const DesktopLayout spanned = {128, 48, true,
                                 {{"", 0, 0, 64, 48}, {"", 64, 24, 32, 24}, {"", 96, 24, 32, 24}}};
  const std::vector<DesktopPicture> frame = drawFrame(spanned, "/d/ZGLOB007.BMP");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].path, "/d/ZGLOB007.BMP");
  ASSERT_EQ(frame[0].width, 128);
  ASSERT_EQ(frame[0].height, 48);
  const std::vector<uint8_t> span(frame[0].rows, frame[0].rows + 128 * 48 * 3);  // until the next frame
  // The first monitor's picture (for a lock screen): its place in the span.
  const DesktopPicture first = firstMonitorPicture(spanned, frame);
  EXPECT_EQ(std::make_tuple(first.rows, first.width, first.height, first.rowBytes()),
            std::make_tuple(frame[0].rows, 64, 48, size_t{128 * 3}));
  const DesktopLayout lowFirst = {128, 48, true, {{"", 64, 0, 32, 24}, {"", 0, 0, 64, 48}}};
  const DesktopPicture low = firstMonitorPicture(lowFirst, frame);
  EXPECT_EQ(std::make_tuple(low.rows, low.width, low.height),
            std::make_tuple(frame[0].rows + 24 * 128 * 3 + 64 * 3, 32, 24));  // the top rows, bottom first
  const auto at = [&](int x, int top) { return span.data() + ((47 - top) * 128 + x) * 3; };
  for (int top = 24; top < 48; ++top)  // rows are bottom first
    for (int m : {64, 96})
      EXPECT_EQ(memcmp(at(m, top), small.data() + ((47 - top) * 32) * 3, 32 * 3), 0) << m << " " << top;
  for (int x : {64, 100, 127}) EXPECT_TRUE(std::equal(at(x, 0), at(x, 0) + 3, std::array<uint8_t, 3>{1, 2, 3}.begin()));
  const std::vector<DesktopPicture> whole = drawFrame({64, 48, true, {{"", 0, 0, 64, 48}}}, "x.BMP");
  for (int top = 0; top < 48; ++top)
    EXPECT_EQ(memcmp(at(0, top), whole[0].rows + (47 - top) * 64 * 3, 64 * 3), 0) << top;

  const DesktopLayout perOutput = {0, 0, false, {{"a", 0, 0, 64, 48}, {"b", 0, 0, 32, 24}, {"c", 0, 0, 32, 24}}};
  const std::vector<DesktopPicture> pictures = drawFrame(perOutput, "/d/ZGLOB007.BMP");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[1].path, "/d/ZGLOB007-2.BMP");
  EXPECT_EQ((std::vector<int>{pictures[0].width, pictures[0].height, pictures[1].width, pictures[1].height}),
            (std::vector<int>{64, 48, 32, 24}));
  EXPECT_EQ(std::vector<uint8_t>(pictures[1].rows, pictures[1].rows + small.size()), small);
}

namespace {

// The looks: each test sets the ones it needs; all go back to off.
class LooksTest : public RenderTest {
 protected:
  void TearDown() override {
    p.looks = Looks();
    maps.night.release();
    RenderTest::TearDown();
  }

  // The globe alone, its centre lit by a Sun `alpha` degrees away from the
  // zenith there.
  void drawWithSunFromCentre(double alpha) {
    p.pictureMargin = p.settings.globeMargin;
    p.ambientFactor = p.settings.ambientLight / 100.0;
    p.lightFactor = p.settings.lightIntensity / 99.0;
    fillBackground(p);
    computeSunGeometryAt(&p, DATETIME{12, 0, 0, 0, 21, 3, 2026});
    const double phi = std::fmod(M_PI / 2 + p.globeRotation, 6.2832), a = alpha * M_PI / 180;
    p.sunA = std::sin(a);
    p.sunB = std::cos(a) * std::cos(phi);
    p.sunC = std::cos(a) * std::sin(phi);
    drawGlobe(p);
  }

  static void fill(EarthMap* m, uint32_t w, uint32_t h, uint8_t value) {
    m->release();
    m->width = w;
    m->height = h;
    m->trueColour = true;
    m->pixels = takePages(size_t{w} * h * 3);
    memset(m->pixels, value, size_t{w} * h * 3);
  }
};

TEST_F(LooksTest, CityLightsShowWhereTheirPlaceIsInNight) {
  fill(&maps.day, 64, 32, 0);  // a black day: only the lights show
  fill(&maps.night, 64, 32, 0);
  // One block of lights around the place the globe's centre shows.
  computeSunGeometryAt(&p, DATETIME{12, 0, 0, 0, 21, 3, 2026});
  const double turn = std::fmod(M_PI / 2 + p.globeRotation, 6.2832) / 6.2832;
  const int column = std::min(static_cast<int>(turn * 63), 62) + 1;
  for (int row = 13; row <= 17; ++row)
    for (int c = column - 2; c <= column + 2; ++c) {
      uint8_t* p = maps.night.pixels + (row * 64 + (c + 64) % 64) * 3;
      p[0] = 200, p[1] = 150, p[2] = 100;
    }
  p.looks.cityLights = true;
  const int cx = 200, cy = 25 + 100;
  const struct {
    double alpha;  // the Sun's distance from the centre's zenith
    int twilight;
    int least, most;  // the centre's blue (the lights' 100 at full)
  } cases[] = {
      {180, 0, 100, 100}, {95, 0, 100, 100}, {60, 0, 0, 0},  {0, 0, 0, 0},
      {120, 18, 100, 100}, {99, 18, 25, 75},  {85, 18, 0, 0},
  };
  for (const auto& c : cases) {
    p.looks.twilight = c.twilight;
    drawWithSunFromCentre(c.alpha);
    const uint8_t* centre = pixel(cx, cy);
    EXPECT_GE(centre[0], c.least) << c.alpha << " degrees, twilight " << c.twilight;
    EXPECT_LE(centre[0], c.most) << c.alpha << " degrees, twilight " << c.twilight;
    if (c.least == 100) {
      EXPECT_EQ(centre[2], 200);
    }
    // Far from the block the night is dark.
    EXPECT_EQ(pixel(cx - 60, cy)[0], 0) << c.alpha;
  }
  EXPECT_TRUE(guardsIntact());
}

// Twilight lies in the night: where the Sun is up the light is the one
// without a band; below the horizon it falls over the band to the night's
// (night_light percent), and the band's end is that night.
TEST_F(LooksTest, TwilightFallsBelowTheHorizonOnly) {
  fill(&maps.day, 64, 32, 255);  // white: the pixel is the light
  const int cx = 200, cy = 25 + 100;
  const auto centreAt = [&](double alpha, int twilight) {
    p.looks.twilight = twilight;
    drawWithSunFromCentre(alpha);
    return static_cast<int>(pixel(cx, cy)[0]);
  };
  for (double alpha : {0.0, 45.0, 85.0, 89.5})
    EXPECT_EQ(centreAt(alpha, 18), centreAt(alpha, 0)) << alpha << " degrees: the Sun up";
  const int horizon = static_cast<int>(255 * p.ambientFactor), night = 255 * 10 / 100;
  EXPECT_NEAR(centreAt(90.5, 18), horizon, 2);
  int last = horizon + 1;
  for (double alpha : {92.0, 95.0, 99.0, 104.0}) {
    const int v = centreAt(alpha, 18);
    EXPECT_LT(v, last) << alpha << " degrees: falling";
    EXPECT_GT(v, night) << alpha << " degrees: still above the night";
    last = v;
  }
  for (double alpha : {108.5, 130.0, 180.0}) EXPECT_NEAR(centreAt(alpha, 18), night, 1) << alpha;
  p.looks.nightLight = 4;
  EXPECT_NEAR(centreAt(130, 18), 255 * 4 / 100, 1);
  // City lights alone darken the night as well, the lights (none here) on it.
  fill(&maps.night, 64, 32, 0);
  p.looks = Looks();
  p.looks.cityLights = true;
  EXPECT_NEAR(centreAt(130, 0), night, 1);
  EXPECT_EQ(centreAt(60, 0), centreAt(60, 18));
  // With no look on, the classic night: the ambient light.
  p.looks = Looks();
  EXPECT_NEAR(centreAt(130, 0), horizon, 1);
  EXPECT_TRUE(guardsIntact());
}

// Full light on a white map: the classic picture has background or white,
// nothing between; smooth gives the limb's pixels their share, all of them
// within a pixel of the circle.
// A night map is read when named, again when its file changes, tried
// again when a missing one appears, and not read while nothing changes.
TEST_F(LooksTest, MapsAreReadAgainWhenTheirFileChanges) {
  const auto writeMap = [](uint8_t value) {
    std::vector<uint8_t> pixels(4 * 2 * 3, value);
    std::string why;
    ASSERT_TRUE(writePngFile({pixels.data(), 4, 2, "lights.png"}, &why)) << why;
  };
  Looks wanted;
  wanted.cityLights = true;
  wanted.nightMap = "lights.png";
  std::vector<std::string> problems;
  follow(wanted, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{
                          "City lights: lights.png: No such file or directory; drawn without them"});
  EXPECT_EQ(maps.night.pixels, nullptr);
  writeMap(10);
  problems.clear();
  follow(wanted, &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_NE(maps.night.pixels, nullptr);
  EXPECT_EQ(maps.night.pixels[0], 10);
  const uint8_t* held = maps.night.pixels;
  follow(wanted, &problems);
  EXPECT_EQ(maps.night.pixels, held);  // unchanged: not read again
  unlink("lights.png");  // a new file under the same name
  writeMap(20);
  follow(wanted, &problems);
  EXPECT_EQ(maps.night.pixels[0], 20);
  follow(Looks(), &problems);
  EXPECT_EQ(maps.night.pixels, nullptr);
  EXPECT_TRUE(problems.empty());
}

// Each look of the table that is drawn, in turn: on, it changes the
// picture (under city lights, which the night's looks need); off again,
// the picture is the classic one byte for byte.
TEST_F(LooksTest, EachLookChangesThePictureAndOffGivesTheClassicBack) {
  // mundo.pcx as the fixture's map: white, 64 x 32, paletted.
  std::vector<uint8_t> pcx = pcxHeader(63, 31, 1);
  for (int row = 0; row < 32; ++row)
    for (uint8_t b : {0xFF, 0x00, 0xC1, 0x00}) pcx.push_back(b);
  pcx.push_back(12);
  for (int k = 0; k < 256 * 3; ++k) pcx.push_back(k < 3 ? 255 : 0);
  writeBytes("mundo.pcx", pcx);
  std::string why;
  std::vector<uint8_t> lights(8 * 4 * 3, 200), blue(8 * 4 * 3, 90);
  ASSERT_TRUE(writePngFile({lights.data(), 8, 4, "lights.png"}, &why)) << why;
  ASSERT_TRUE(writePngFile({blue.data(), 8, 4, "day.png"}, &why)) << why;
  p.settings.ambientLight = 30;
  const auto picture = [&](const Looks& wanted) {
    std::vector<std::string> problems;
    follow(wanted, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    render(6, 21, 18);
    return std::vector<uint8_t>(p.frameBuffer, p.frameBuffer + 400 * 250 * 3);
  };
  const std::vector<uint8_t> classic = picture(Looks());
  // The home city (no marker in the classic picture) where the disc's
  // centre is, for its label.
  const double centre = std::fmod(p.globeRotation + M_PI / 2, 2 * M_PI);
  p.settings.homeCityX = static_cast<int32_t>(2048 - centre * 2048 / (2 * M_PI));
  p.settings.homeCityY = 512;
  Looks lit;
  lit.cityLights = true;
  lit.nightMap = "lights.png";
  for (const LookRow& row : kLookRows) {
    if (!row.drawn) continue;
    const bool night = std::string(row.key) != "city_lights";
    Looks base = night ? lit : Looks(), on = base;
    switch (row.kind) {
      case LookRow::kYesNo:
        on.*row.yes = true;
        break;
      case LookRow::kNumber:
        on.*row.number = row.most;
        break;
      case LookRow::kFile:
        on.*row.file = on.*row.file == "lights.png" ? "day.png" : "lights.png";
        break;
    }
    EXPECT_NE(picture(on), picture(base)) << row.key;
    EXPECT_EQ(picture(Looks()), classic) << row.key;
  }
}

// The view from a latitude: from 50 N the north polar cap (red) lies in
// the upper half and the south one (blue) is out of sight; from the equator
// each is at its edge. A city at the north pole is marked at the disc's
// centre from 90 N, and not at all from 90 S.
TEST_F(LooksTest, TheViewFromALatitude) {
  for (int row : {0, 1, 30, 31})  // held turned: row 0 is the South Pole's
    for (int column = 0; column < 64; ++column) {
      uint8_t* at = maps.day.pixels + (row * 64 + column) * 3;
      at[0] = row > 15 ? 255 : 0;
      at[1] = 0;
      at[2] = row > 15 ? 0 : 255;
    }
  p.settings.ambientLight = 99;  // all lit
  const auto caps = [&](int* redLowest, int* blueHighest, int* blue) {
    *redLowest = 250, *blueHighest = -1, *blue = 0;
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 400; ++x) {
        const uint8_t* at = pixel(x, y);  // blue, green, red; rows from the bottom
        if (at[2] > 200 && at[0] < 50 && at[1] < 50) *redLowest = std::min(*redLowest, y);
        if (at[0] > 200 && at[2] < 50 && at[1] < 50) *blueHighest = std::max(*blueHighest, y), ++*blue;
      }
  };
  int redLowest, blueHighest, blue;
  render();
  caps(&redLowest, &blueHighest, &blue);
  EXPECT_GT(redLowest, 200);   // the top edge (the globe's rows 25 to 224)
  EXPECT_LT(blueHighest, 50);  // the bottom edge
  p.looks.viewLatitude = 50;
  render();
  caps(&redLowest, &blueHighest, &blue);
  const int middle = static_cast<int>(p.pictureMargin + p.globeRadius);
  EXPECT_GT(redLowest, middle);
  EXPECT_LT(redLowest, 200);  // moved down from the edge into the disc
  EXPECT_EQ(blue, 0);

  int64_t column, row;
  p.looks.viewLatitude = 90;
  ASSERT_TRUE(markerPlace(p, 0, 1023, &column, &row));
  EXPECT_NEAR(column, p.globeCentreColumn, 1);
  EXPECT_NEAR(row, middle + 2, 1);  // the classic markers' two rows up
  p.looks.viewLatitude = -90;
  EXPECT_FALSE(markerPlace(p, 0, 1023, &column, &row));
}

// The view from a latitude against its own projection, worked out here with
// the library's atan2 and acos: on a map whose colours count its columns
// and rows, each pixel shows the map pixel its place falls on (a pixel on
// the screen is about half a map pixel). A place taken from the line
// through its span's ends may cross into the next map pixel only within a
// 64th of a pixel of that edge.
TEST_F(LooksTest, TheViewFromALatitudeTakesEachPixelsOwnPlace) {
  const uint32_t width = 1024, height = 512;
  fill(&maps.day, width, height, 0);
  for (uint32_t row = 0; row < height; ++row)
    for (uint32_t column = 0; column < width; ++column) {
      uint8_t* at = maps.day.pixels + (row * width + column) * 3;
      at[0] = static_cast<uint8_t>(column), at[1] = static_cast<uint8_t>(row);
      at[2] = static_cast<uint8_t>(column >> 8 | (row >> 8) << 2);
    }
  p.settings.ambientLight = 100;  // every colour exactly as the map has it
  useScreen(1200, 800);
  for (const int latitude : {47, -70}) {
    p.looks.viewLatitude = latitude;
    render();
    const double r = p.globeRadius, v = latitude * M_PI / 180;
    int inside = 0, same = 0;
    for (int64_t i = 1; i < p.globeDiameter; ++i) {
      const double s = (r - static_cast<double>(i)) / r;
      const int64_t w = static_cast<int64_t>(r * std::sin(std::acos(s)));
      for (int64_t x = -w + 1; x < w; ++x) {
        const double across = static_cast<double>(x) / r, z = std::sqrt(std::max(0.0, 1 - across * across - s * s));
        const double cosT = s * std::cos(v) - z * std::sin(v), toward = s * std::sin(v) + z * std::cos(v);
        const double phi = std::fmod(std::atan2(toward, across) + p.globeRotation + 2 * 6.2832, 6.2832);
        const int column = std::min(static_cast<int>(phi / 6.2832 * (width - 1)), static_cast<int>(width) - 2) + 1;
        const int row = std::min(static_cast<int>(std::acos(cosT) / 3.1416 * (height - 1)), static_cast<int>(height) - 2);
        const uint8_t* at = pixel(static_cast<int>(p.globeCentreColumn + x), static_cast<int>(p.pictureMargin + i));
        // Blue, green, red on the screen: the map's third, second and first.
        const int shownColumn = at[2] | (at[0] & 3) << 8, shownRow = at[1] | (at[0] >> 2) << 8;
        const int apart = std::abs(shownColumn - column);  // the first and last columns meet at the seam
        ++inside;
        same += shownColumn == column && shownRow == row;
        ASSERT_LE(std::min<int>(apart, width - 1 - apart), 1) << latitude << " " << i << " " << x;
        ASSERT_LE(std::abs(shownRow - row), 1) << latitude << " " << i << " " << x;
      }
    }
    EXPECT_GT(same, inside * 0.97) << latitude << " " << same << " of " << inside;
  }
}

// Labels: the home city's name beside its marker, white with a dark
// outline, to its right, or to its left where the right has no room.
TEST_F(LooksTest, TheHomeCityIsNamedBesideItsMarker) {
  fill(&maps.day, 64, 32, 60);
  p.settings.ambientLight = 99;
  p.settings.cityDiameter = 1;
  writeCities({30000});  // no listed city: the home city alone
  const auto labelAt = [&](double turn, int* left, int* right, int* marker) {
    render();
    const double at = std::fmod(p.globeRotation + turn, 2 * M_PI);
    p.settings.homeCityX = static_cast<int32_t>(2048 - at * 2048 / (2 * M_PI));
    p.settings.homeCityY = 512;
    p.looks.labels = true;
    render();
    p.looks.labels = false;
    int64_t column, row;
    ASSERT_TRUE(markerPlace(p, p.settings.homeCityX, p.settings.homeCityY, &column, &row));
    *marker = static_cast<int>(column);
    *left = *right = 0;
    for (int y = static_cast<int>(row) - 6; y <= row + 6; ++y)
      for (int x = 0; x < p.pictureWidth; ++x) {
        const uint8_t* px = pixel(x, y);
        if (px[0] > 240 && px[1] > 240 && px[2] > 240) ++(x < column ? *left : *right);
      }
  };
  int left, right, marker;
  labelAt(M_PI / 2, &left, &right, &marker);  // the disc's centre
  EXPECT_GT(right, 30);
  EXPECT_EQ(left, 0);
  useScreen(230, 250);  // the disc's right edge, no room to its right
  labelAt(0.15, &left, &right, &marker);
  EXPECT_GT(marker, 200);
  EXPECT_GT(left, 30);
  EXPECT_EQ(right, 0);
  EXPECT_TRUE(guardsIntact());
}

// The atmosphere: bluer just outside the limb, brighter on the day side
// than on the night side; beyond its band the picture is untouched.
TEST_F(LooksTest, AtmosphereGlowsAtTheLimbOnly) {
  render(6, 21, 18);
  const std::vector<uint8_t> plain(p.frameBuffer, p.frameBuffer + 400 * 250 * 3);
  p.looks.atmosphere = true;
  render(6, 21, 18);
  const double r = p.globeRadius, band = std::max(2.0, r * 0.03);
  const auto distance = [&](int x, int y) {
    return std::hypot(static_cast<double>(x - p.globeCentreColumn), r - static_cast<double>(y - p.pictureMargin));
  };
  int changedFar = 0;
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 400; ++x)
      if (distance(x, y) > r + band + 1.5 && memcmp(pixel(x, y), &plain[(y * 400 + x) * 3], 3) != 0) ++changedFar;
  EXPECT_EQ(changedFar, 0);
  // Just outside the limb on the middle row, left and right: blue added.
  const int middle = static_cast<int>(p.pictureMargin + r);
  std::vector<int> blue;
  for (int x : {static_cast<int>(p.globeCentreColumn - r - 1), static_cast<int>(p.globeCentreColumn + r + 1)})
    blue.push_back(pixel(x, middle)[0] - plain[(middle * 400 + x) * 3]);
  EXPECT_GT(std::max(blue[0], blue[1]), 60);                     // the day side
  EXPECT_LT(std::min(blue[0], blue[1]), std::max(blue[0], blue[1]) / 2);  // the night side fainter
}

// Four pixels a step, the glow is what it is one by one: on the day and
// the night side, seen from other latitudes, and on a globe larger than
// the picture (cut at its edges).
TEST_F(LooksTest, AtmosphereFourAtATimeMatchesOneByOne) {
  for (const int margin : {25, -40})
    for (const int latitude : {0, 47, -60})
      for (const int hour : {6, 18}) {
        p.settings.globeMargin = margin;
        p.looks.viewLatitude = latitude;
        render(6, 21, hour);
        const size_t bytes = 400 * 250 * 3;
        const std::vector<uint8_t> globe(p.frameBuffer, p.frameBuffer + bytes);
        drawAtmosphere(p, true);
        const std::vector<uint8_t> wide(p.frameBuffer, p.frameBuffer + bytes);
        std::copy(globe.begin(), globe.end(), p.frameBuffer);
        drawAtmosphere(p, false);
        const std::vector<uint8_t> single(p.frameBuffer, p.frameBuffer + bytes);
        EXPECT_NE(single, globe) << margin << " " << latitude << " " << hour;
        EXPECT_EQ(wide, single) << margin << " " << latitude << " " << hour;
        EXPECT_TRUE(guardsIntact());
      }
}

// A cloud map: its one white block whitens one place of the globe (and
// nothing darkens); a new file under the same name moves it.
TEST_F(LooksTest, ACloudWhitensItsPlaceOnlyAndFollowsTheFile) {
  fill(&maps.day, 64, 32, 60);
  p.settings.ambientLight = 99;  // all lit: the clouds show everywhere
  render();
  const std::vector<uint8_t> plain(p.frameBuffer, p.frameBuffer + 400 * 250 * 3);
  const auto cloudAt = [&](int left) {
    std::vector<uint8_t> pixels(16 * 8 * 3, 0);
    for (int y = 3; y < 5; ++y)
      for (int x = left; x < left + 2; ++x) std::fill_n(&pixels[(y * 16 + x) * 3], 3, 255);
    unlink("clouds.png");
    std::string why;
    ASSERT_TRUE(writePngFile({pixels.data(), 16, 8, "clouds.png"}, &why)) << why;
    Looks wanted;
    wanted.cloudMap = "clouds.png";
    std::vector<std::string> problems;
    follow(wanted, &problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(maps.cloud.grey);  // held as its brightness only
  };
  const auto whitened = [&] {
    render();
    std::vector<size_t> at;
    for (size_t i = 0; i < plain.size(); i += 3) {
      if (memcmp(p.frameBuffer + i, &plain[i], 3) == 0) continue;
      for (int k = 0; k < 3; ++k) EXPECT_GT(p.frameBuffer[i + k], plain[i + k]) << i;
      at.push_back(i);
    }
    return at;
  };
  cloudAt(6);
  const std::vector<size_t> first = whitened();
  EXPECT_GT(first.size(), 100u);
  EXPECT_LT(first.size(), 400u * 250 / 10);  // one place, not the globe
  cloudAt(9);
  const std::vector<size_t> moved = whitened();
  EXPECT_GT(moved.size(), 100u);
  EXPECT_NE(moved, first);
  std::vector<std::string> problems;
  follow(Looks(), &problems);
  EXPECT_EQ(maps.cloud.pixels, nullptr);
}

TEST_F(LooksTest, SmoothLimbBlendsOnlyTheEdge) {
  p.settings.ambientLight = 99;
  const auto between = [&] {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < p.pictureHeight; ++y)
      for (int x = 0; x < p.pictureWidth; ++x)
        if (!isBackground(x, y) && pixel(x, y)[0] < 250) found.emplace_back(x, y);
    return found;
  };
  render();
  EXPECT_TRUE(between().empty());
  p.looks.smooth = true;
  render();
  const auto edge = between();
  EXPECT_GT(edge.size(), 300u);  // about the circumference, 628
  for (auto [x, y] : edge) EXPECT_NEAR(std::hypot(x - 200.0, y - 125.0), 100, 1.0) << x << "," << y;
  EXPECT_TRUE(guardsIntact());
}

TEST_F(LooksTest, SmoothMapHasNoSteps) {
  p.settings.ambientLight = 99;
  for (size_t k = 0; k < 64 * 32; ++k)  // black and white stripes, 4 columns each
    memset(maps.day.pixels + 3 * k, (k % 64) / 4 % 2 ? 255 : 0, 3);
  const auto shades = [&] {
    std::set<uint8_t> seen;
    for (int x = 150; x <= 250; ++x) seen.insert(pixel(x, 125)[1]);
    return seen.size();
  };
  render();
  EXPECT_LE(shades(), 4u);
  p.looks.smooth = true;
  render();
  EXPECT_GE(shades(), 20u);
}

// The classic picture where the light lands on whole levels (no ambient
// light, a map of level 100, the Sun 30 degrees from the zenith at the
// centre): every pixel as the library's sine and cosine of its place make
// it, whatever the picture takes them from (an angle's own sine and cosine
// alone would give 16 of them a level less or more).
TEST_F(LooksTest, ClassicPixelsOnWholeLevelsAreTheLibrarys) {
  p.settings.ambientLight = 0;
  p.settings.lightIntensity = 99;
  memset(maps.day.pixels, 100, 64 * 32 * 3);
  drawWithSunFromCentre(30);
  const double r = p.globeRadius, ambient = p.ambientFactor, direct = p.lightFactor;
  int checked = 0, bad = 0;
  for (int64_t i = 0; i < p.globeDiameter; ++i) {
    const double theta = std::acos((r - static_cast<double>(i)) / r), sinT = std::sin(theta);
    const int64_t w = static_cast<int64_t>(r * sinT);
    for (int64_t x = -w; x <= w && w > 0; ++x) {
      double phi = std::acos(static_cast<double>(x) / static_cast<double>(w)) + p.globeRotation;
      while (phi >= 6.2832) phi -= 6.2832;
      const double c = (sinT * std::sin(phi)) * p.sunC + std::cos(theta) * p.sunA + (sinT * std::cos(phi)) * p.sunB;
      double v = std::min(c + ambient, 1.0) * direct;
      v = v < ambient ? ambient : v;
      const uint8_t want = toByte(v * 100);
      const uint8_t* at = p.frameBuffer + (p.pictureMargin + i) * p.pictureStride + (p.globeCentreColumn + x) * 3;
      ++checked;
      bad += at[0] != want || at[1] != want || at[2] != want;
    }
  }
  EXPECT_GT(checked, 30000);
  EXPECT_EQ(bad, 0);
}

// Rows shaded four pixels a step give the bits of one by one: sunlight on
// both sides of the horizon and at it, longitudes at the map's seam, rows
// at the poles, one colatitude a row or each pixel its own, maps of odd
// sizes (the last texels read), each light and map.
TEST_F(LooksTest, RowsShadedFourAtATimeMatchOneByOne) {
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const auto random = [&](EarthMap* m, uint32_t w, uint32_t h) {
    fill(m, w, h, 0);
    for (size_t k = 0; k < m->bytes(); ++k) m->pixels[k] = static_cast<uint8_t>(next() >> 24);
  };
  random(&maps.day, 37, 19);
  random(&maps.cloud, 5, 3);
  // Grey cloud maps (as clouds are held) of their own size and of the day map's.
  EarthMap grey[2];
  random(&grey[0], 5, 3);
  random(&grey[1], 37, 19);
  for (EarthMap& g : grey) ASSERT_TRUE(greyMap(&g));
  const EarthMap* cloudMaps[] = {nullptr, &maps.cloud, &grey[0], &grey[1]};
  constexpr size_t n = 203;  // not a multiple of four
  std::vector<double> c(n), longitude(n), colatitude(n);
  for (const bool nightAsDay : {false, true})  // a night map of the day map's size shares its rows
    for (const EarthMap* clouds : cloudMaps)
      for (const bool lights : {false, true})
        for (const int twilight : {0, 18})
          for (const bool perPixel : {false, true})
            for (const double rowColatitude : {0.0, 0.37, 1.0}) {
              if (maps.night.width != (nightAsDay ? 37u : 64u))
                random(&maps.night, nightAsDay ? 37 : 64, nightAsDay ? 19 : 32);
              p.looks = Looks();
              p.looks.smooth = true;
              p.looks.cityLights = lights;
              p.looks.twilight = twilight;
              p.ambientFactor = 0.25;
              p.lightFactor = 1;
              p.cloudMap = clouds;
              const LookLight s(p);
              for (size_t k = 0; k < n; ++k) {
                c[k] = k % 7 == 0 ? 0 : static_cast<double>(next() % 20001) / 10000 - 1;
                const double seam = 1 - static_cast<double>(next() % 1000) / 1e6;  // within a column of 1
                longitude[k] = k % 3 == 0 ? seam : k % 11 == 0 ? 0 : static_cast<double>(next() % 1000000) / 1e6;
                colatitude[k] = k % 5 == 0 ? (k % 2 ? 0.0 : 1.0) : static_cast<double>(next() % 1000001) / 1e6;
              }
              std::vector<uint8_t> wide(3 * n), single(3 * n);
              const double* each = perPixel ? colatitude.data() : nullptr;
              shadeRow(s, c.data(), longitude.data(), each, rowColatitude, n, wide.data());
              shadeRowOneByOne(s, c.data(), longitude.data(), each, rowColatitude, 0, n, single.data());
              EXPECT_EQ(wide, single) << nightAsDay << (clouds ? clouds->width : 0) << lights << twilight << perPixel
                                      << rowColatitude;
            }
  p.cloudMap = &maps.cloud;
  for (EarthMap& g : grey) g.release();
}

}  // namespace

namespace {

TEST(RenderOnceTest, UniversalTimes) {
  const struct {
    const char* text;
    time_t seconds;  // -1: refused
  } cases[] = {
      {"2026-06-21T12:00Z", 1782043200},     {"2026-06-21T12:00", 1782043200},
      {"2026-06-21T12:00:30+00:00", 1782043230}, {"2026-12-31T23:59:59Z", 1798761599},
      {"2026-02-29T12:00Z", -1},             {"2026-06-21T24:00Z", -1},
      {"2026-06-21 12:00Z", -1},             {"2026-06-21T12:00+02:00", -1},
      {"2026-6-21T12:00Z", -1},              {"2026-06-21T12:00:5Z", -1},
      {"", -1},                              {"tomorrow", -1},
  };
  for (const auto& c : cases) {
    time_t seconds = 0;
    const bool read = parseUniversalTime(c.text, &seconds);
    EXPECT_EQ(read, c.seconds >= 0) << c.text;
    if (read) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

}  // namespace
