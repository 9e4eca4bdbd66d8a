// Speed of the picture: the globe kernel per globe pixel on one thread, a
// whole refresh (fill, stars, globe, 300 markers, file write, and the
// wallpaper request: none, log: or x11 on Xvfb) at 1920 x 1080 and
// 3840 x 2160, the same with every look on, and the decoding of the
// shipped map.
//
// Run from the repository root: build/bench/globe_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "picture/backdrop.h"
#include "picture/frame.h"
#include "picture/earthmap.h"
#include "picture/globe.h"
#include "picture/looks.h"
#include "picture/picture.h"
#include "globe/settings.h"
#include "desktop/desktop.h"
#include "globe/state.h"
#include "shared/bytes.h"
#include "xvfb.h"

namespace {

const char* mapPath() {
  const char* p = getenv("HELIORAMA_MAP");
  return p ? p : "data/mundo.pcx";
}

EarthMap dayMap, nightMap;
Picture picture;

void loadMap() {
  if (dayMap.pixels) return;
  int fd = open(mapPath(), O_RDONLY);
  if (fd < 0 || !decodePcxMap(fd, &dayMap)) {
    fprintf(stderr, "cannot read %s (run from the repository root)\n", mapPath());
    exit(1);
  }
  close(fd);
}

std::vector<uint8_t> frame;
const DATETIME kWhen = {15, 30, 0, 0, 16, 12, 2026};

void setUp(int width, int height) {
  loadMap();
  picture = Picture();
  picture.dayMap = &dayMap;
  picture.nightMap = &nightMap;
  picture.pictureWidth = width;
  picture.pictureStride = static_cast<size_t>(width) * 3;
  picture.screenHeight = picture.pictureHeight = height;
  frame.assign(static_cast<size_t>(width) * height * 3 + 1, 0);
  picture.frameBuffer = frame.data();
  applyDefaults(picture.settings);  // diameter = height - 50
  picture.pictureMargin = picture.settings.globeMargin;
  picture.settings.paintStars = 1;
  picture.ambientFactor = 0.26;
  picture.lightFactor = 1.0;
  computeSunGeometryAt(&picture, kWhen);
}

double globePixels() {
  double n = 0;
  const double r = picture.globeRadius;
  for (int64_t i = 0; i < picture.globeDiameter; ++i) {
    int64_t w = static_cast<int64_t>(r * std::sin(std::acos((r - i) / r)));
    if (w > 0) n += 2 * w + 1;
  }
  return n;
}

double processCpuSeconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_GlobeKernelOneThread(benchmark::State& state) {
  setUp(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  picture.globeThreads = 1;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) drawGlobe(picture);
  std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  state.counters["ns_per_globe_pixel"] = spent.count() / (globePixels() * state.iterations());
}

// One refresh as the image cycle makes it: composition, the file, and the
// wallpaper request. range(2): 0 no desktop, 1 the log: back-end, 2 the x11
// back-end on an Xvfb of the image's size (its server time shows in the
// wall time, not in our CPU time). The first refresh of a run sets up what
// later ones reuse (the connection, the server's memory for the picture):
// it is timed apart, as first_ms, and the iterations are the refreshes
// after it. range(3): monitors of that size side by side, in one spanned
// picture.
void BM_WholeImage(benchmark::State& state) {
  setUp(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  char dir[] = "/tmp/heliorama-bench-XXXXXX";
  mkdtemp(dir);
  std::string list = std::string(dir) + "/users.nfo";
  {
    std::vector<uint8_t> bytes(300 * 4 + 2);
    for (int k = 0; k < 300; ++k) {
      put_u16le(&bytes[4 * k], 261 + k * 5);
      put_u16le(&bytes[4 * k + 2], 286 + (k * 37) % 590);
    }
    put_u16le(&bytes[1200], 30000);
    FILE* f = fopen(list.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  char* old = getcwd(nullptr, 0);
  if (chdir(dir) != 0) state.SkipWithError("no temporary directory");
  imagePath = std::string(dir) + "/ZGLOB000.BMP";

  std::unique_ptr<Xvfb> server;
  const std::string log = std::string(dir) + "/desktop.log";
  if (state.range(2) == 1) setenv("HELIORAMA_DESKTOP", ("log:" + log).c_str(), 1);
  if (state.range(2) == 2) {
    server = std::make_unique<Xvfb>(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("HELIORAMA_DESKTOP", "x11", 1);
  }
  const HOBJECT desktop = state.range(2) ? WinQueryObject("<WP_DESKTOP>") : 0;
  if (state.range(2) && !desktop) state.SkipWithError("no desktop");

  const int monitors = static_cast<int>(state.range(3));
  const int width = picture.pictureWidth, height = picture.pictureHeight;
  DesktopLayout layout = {width * monitors, height, true, {}};
  for (int k = 0; k < monitors; ++k) layout.monitors.push_back({"", k * width, 0, width, height});
  Frame memory;
  std::string why;
  std::vector<DesktopPicture> shown;
  const auto refresh = [&] {
    // As the image cycle does: drawn into the files, named, shown, and the
    // previous frame's files kept to be drawn into again.
    const std::vector<DesktopPicture> pictures = memory.draw(picture, layout, kWhen, imagePath, &why, true);
    if (!memory.commit(&why)) state.SkipWithError(why.c_str());
    if (desktop && !desktopShow(desktop, pictures)) state.SkipWithError(desktopError().c_str());
    memory.release();
    memory.retire(shown);
    shown = pictures;
  };
  const auto first = std::chrono::steady_clock::now();
  refresh();
  const std::chrono::duration<double, std::milli> firstTime = std::chrono::steady_clock::now() - first;
  state.counters["first_ms"] = firstTime.count();
  double cpu0 = processCpuSeconds();
  for (auto _ : state) refresh();
  double cpu = processCpuSeconds() - cpu0;
  state.counters["cpu_ms_per_image"] = cpu * 1000 / state.iterations();
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_MiB"] = u.ru_maxrss / 1024.0;
  unsetenv("HELIORAMA_DESKTOP");
  unsetenv("DISPLAY");
  unlink(log.c_str());
  memory.removeSpares();
  unlink(imagePath.c_str());
  unlink(list.c_str());
  if (chdir(old) != 0) state.SkipWithError("cannot go back");
  free(old);
  rmdir(dir);
}

// One refresh's picture with every look on (city lights from xplanet-images'
// night map, an 18-degree twilight band, smooth maps, the true Sun): drawn
// and written, as a refresh makes it once the maps are read.
void BM_LooksImage(benchmark::State& state) {
  setUp(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::string why;
  if (!readMapFile(kDefaultNightMap, &nightMap, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  picture.looks.cityLights = true;
  picture.looks.twilight = 18;
  picture.looks.smooth = true;
  picture.looks.trueSun = true;
  const std::string path = "/tmp/heliorama-bench-looks.bmp";
  const int width = picture.pictureWidth, height = picture.pictureHeight;
  const DesktopLayout layout = {width, height, false, {{"", 0, 0, width, height}}};
  picture.settings.cityDiameter = 0;
  Frame memory;
  for (auto _ : state) {
    memory.draw(picture, layout, kWhen, path, &why);
    memory.commit(&why);
  }
  unlink(path.c_str());
  nightMap.release();
}

void BM_DecodeMap(benchmark::State& state) {
  for (auto _ : state) {
    int fd = open(mapPath(), O_RDONLY);
    if (fd < 0 || !decodePcxMap(fd, &dayMap)) state.SkipWithError("cannot read the map");
    close(fd);
  }
}

// A published map as city lights take it: xplanet-images' night map
// (2048 x 1024 JPEG), decoded and turned as maps are held.
void BM_DecodeJpegMap(benchmark::State& state) {
  const char* path = "/usr/share/xplanet/images/night.jpg";
  EarthMap night;
  std::string why;
  for (auto _ : state)
    if (!readMapFile(path, &night, &why)) state.SkipWithError(("needs xplanet-images: " + why).c_str());
  night.release();
}

}  // namespace

BENCHMARK(BM_GlobeKernelOneThread)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeImage)
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 0, 2})
    ->Args({3840, 2160, 0, 1})
    ->Args({3840, 2160, 1, 1})
    ->Args({3840, 2160, 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_LooksImage)->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
