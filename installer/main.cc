// MAKDSK: creates the desktop folders and launchers that MAK.DSK describes.
#include "installer/makdsk.h"

int main() { return makdskMain(); }
