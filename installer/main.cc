// MAKDSK: creates the desktop folders and launchers that MAK.DSK describes.
#include <cstring>

#include "installer/makdsk.h"
#include "platform/install.h"
#include "shared/options.h"

namespace {

// The places and the removal rule told here are carried out by WinCreateObject and removeObjects,
// so a change there needs one here.
const char kUsage[] =
    "Usage: MAKDSK [--remove | --help | --version]\n"
    "\n"
    "Reads the object script MAK.DSK in the current directory and creates the\n"
    "desktop folders and launchers it describes: on the desktop, in the\n"
    "applications menu and among the login items. Read it first (less MAK.DSK)\n"
    "and edit it to leave out what you do not want; running it again replaces\n"
    "the objects it made. An installed MAKDSK started where there is no\n"
    "MAK.DSK reads the installed one (<prefix>/share/heliorama/MAK.DSK), and\n"
    "its launchers start the programs in ~/.local/share/heliorama.\n"
    "\n"
    "  --remove   remove every folder and launcher MAKDSK made (a folder only\n"
    "             when nothing else is in it), and its list of them\n"
    "\n"
    "Environment: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME say where the objects\n"
    "go; their ids are kept in ~/.local/share/heliorama/objects.\n";

}  // namespace

int main(int argc, char** argv) {
  // Taken only as the sole argument, before the common options see it; beside another argument it
  // goes to standardOptions like the rest.
  if (argc == 2 && strcmp(argv[1], "--remove") == 0) return removeMain();
  // A result of 0 or more is the exit status and ends the program, so help does not go on to
  // create objects; a negative one starts the normal run.
  const int option = standardOptions(argc, argv, "MAKDSK", kUsage, installedDocDir());
  return option >= 0 ? option : makdskMain();
}
