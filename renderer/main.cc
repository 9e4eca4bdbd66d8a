// globe: paints the Earth as seen from space and makes it the wallpaper.
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"
#include "renderer/driver.h"

int main() {
  int status = globeMain();
  consoleEnd();
  fflush(stdout);
  // The panel thread may still wait for a key: end the process here.
  _exit(status);
}
