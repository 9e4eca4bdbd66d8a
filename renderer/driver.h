// The life of globe: start-up, the image cycle and the orderly stop.
#pragma once
#include <string>

/// Runs globe until a stop request; returns the exit status.
int globeMain();

/// The image directory: GLOBETMP (empty counts as unset), else the current
/// directory; always ending in "/".
std::string chooseImageDirectory();

/// Sets imagePath and backgroundSetup for imageCounter, then advances it.
void buildImageNames();

/// Composes one image in frameBuffer from the settings as they stand.
void composeFrame();

/// SIGINT and SIGTERM: ask for an orderly stop.
void terminationHandler(int signal);
