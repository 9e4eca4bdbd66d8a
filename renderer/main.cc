// globe: paints the Earth as seen from space and makes it the wallpaper.
#include <cstdio>

#include "platform/console.h"
#include "renderer/commands.h"
#include "renderer/driver.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    fprintf(stderr, "globe: one option at most (try globe --help)\n");
    return 2;
  }
  if (argc == 2) return globeCommand(argv[1]);
  int status = globeMain();
  consoleEnd();
  fflush(stdout);
  return status;
}
