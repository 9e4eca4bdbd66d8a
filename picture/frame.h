// One refresh's pictures, made for the desktop's monitors: a globe for each
// monitor size, drawn once however many monitors have that size; for a
// desktop that spans one picture over all monitors, put together in it.
#pragma once
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "platform/system.h"

/// Composes one picture in frameBuffer (pictureWidth x pictureHeight, the
/// globe's margin pictureMargin) from the settings as they stand, for the
/// given date and time: background, stars, globe, city markers.
void composeFrame(const DATETIME& now);

/// The globe's margin above and below in a picture of width x height: the
/// screen's globe diameter (screenHeight less the set margin above and
/// below), limited to both the width and the height less that margin on
/// each side, and centred.
int32_t marginFor(int32_t width, int32_t height);

/// The name of a frame's k-th picture (k from 0) after the first's `path`:
/// "ZGLOB001.BMP", "ZGLOB001-2.BMP", "ZGLOB001-3.BMP"...
std::string picturePath(const std::string& path, size_t k);

/// How many map pixels round the largest globe of the layout can show:
/// pi times its diameter (what a named map is brought down to).
uint32_t mapNeedOf(const DesktopLayout& layout);

/// Draws the pictures for `layout` at `now`, named after `path`, into
/// memory held until releaseFrame(), rows padded to four bytes as the image
/// file has them. Ends globe when memory runs out.
std::vector<DesktopPicture> drawFrame(const DesktopLayout& layout, const DATETIME& now, const std::string& path);

/// The first monitor's picture in a frame drawFrame made for `layout`: the
/// first picture, or its place in a spanned one.
DesktopPicture firstMonitorPicture(const DesktopLayout& layout, const std::vector<DesktopPicture>& frame);

/// Frees the memory of the last frame's pictures (between refreshes, when
/// the desktop and the files have them).
void releaseFrame();
