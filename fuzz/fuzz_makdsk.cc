// Any MAK.DSK through the line reader and the object script: long lines,
// Ctrl-Z, items without lines. The error display ends MAKDSK with exit();
// here exit() is wrapped (-Wl,--wrap=exit) to come back to the fuzzer.
// Objects are never created: HOME names no directory.
#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "installer/makdsk.h"

namespace {
jmp_buf back;
bool inProgram = false;
}

extern "C" [[noreturn]] void __real_exit(int status);

// Only MAKDSK's own exit comes back here; the fuzzer's exit is the real one.
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (!inProgram) __real_exit(status);
  inProgram = false;
  longjmp(back, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    char dir[] = "/tmp/heliorama-fuzz-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    setenv("HOME", "/dev/null/home", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    ready = true;
  }
  FILE* f = fopen("MAK.DSK", "wb");
  fwrite(data, 1, size, f);
  fclose(f);

  // The reader alone, with a max from the data.
  {
    _fReadByEnter reader;
    reader.open("MAK.DSK");
    char line[256];
    const int16_t max = size ? static_cast<int16_t>(data[0]) - 8 : 255;
    for (int i = 0; i < 2000 && !reader.readLine(line, max);) ++i;
  }

  // The whole program.
  currentItem = 0;
  if (setjmp(back) == 0) {
    inProgram = true;
    makdskMain();
    inProgram = false;
  }
  setupFile.close();
  fflush(stdout);
  return 0;
}
