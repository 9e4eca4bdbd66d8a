// globe: paints the Earth as seen from space and makes it the wallpaper.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/install.h"
#include "globe/commands.h"
#include "globe/driver.h"
#include "globe/state.h"

int main(int argc, char** argv) {
  const int option = globeCommand(argc, argv);
  if (option >= 0) return option;
  std::string why;
  if (!enterUserDirectory("mundo.pcx", &why)) {
    printf("globe: %s\n", why.c_str());
    holdIfAsked();
    return 1;
  }
  int status = globeMain();
  consoleEnd();
  fflush(stdout);
  if (status != 0) holdIfAsked();
  return status;
}
