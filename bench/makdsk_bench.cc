// MAKDSK's time against the number of objects in its script: the time per
// object should stay the same from 300 to 3,000 (each run reads and writes
// its registry once). Runs the real MAKDSK in a temporary HOME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void BM_MakdskObjects(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  char top[] = "/tmp/heliorama-makdsk-bench-XXXXXX";
  if (!mkdtemp(top)) state.SkipWithError("no temporary directory");
  const std::string dir = top;
  FILE* script = fopen((dir + "/MAK.DSK").c_str(), "w");
  for (int k = 0; k < objects; ++k)
    fprintf(script, "-PROGRAM\nWP_PROGRAMSFOLDER\nObject %d\nREPLACE\nEXENAME=/bin/true\nOBJECTID=<O%d>\n\n", k, k);
  fclose(script);
  // Each run starts from an empty HOME: every object is made anew.
  const std::string run = "cd " + dir + " && rm -rf home && HOME=" + dir + "/home " MAKDSK_PATH " >/dev/null";
  std::chrono::duration<double, std::micro> spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (system(run.c_str()) != 0) state.SkipWithError("MAKDSK failed");
    spent += std::chrono::steady_clock::now() - start;
  }
  state.counters["us_per_object"] = spent.count() / (static_cast<double>(objects) * state.iterations());
  if (system(("rm -rf " + dir).c_str()) != 0) state.SkipWithError("cannot clean up");
}

}  // namespace

BENCHMARK(BM_MakdskObjects)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
