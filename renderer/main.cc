// globe: paints the Earth as seen from space and makes it the wallpaper.
#include <cstdio>

#include "platform/console.h"
#include "renderer/commands.h"
#include "renderer/driver.h"
#include "renderer/state.h"

int main(int argc, char** argv) {
  const int option = globeCommand(argc, argv);
  if (option >= 0) return option;
  int status = globeMain();
  consoleEnd();
  fflush(stdout);
  if (status != 0) holdIfAsked();
  return status;
}
