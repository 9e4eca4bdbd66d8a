// One refresh's pictures, made for the desktop's monitors: a globe for each
// monitor size, drawn once however many monitors have that size; for a
// desktop that spans one picture over all monitors, put together in it.
#pragma once
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "shared/bmp_layout.h"
#include "picture/picture.h"
#include "platform/files.h"
#include "platform/system.h"

/// An image file's failures, as globe tells them.
constexpr char kCannotOpenImage[] = "Error opening output file";
constexpr char kCannotWriteImage[] = "Error writing output file";

/// Composes one picture in the pixels `picture` names (its margin set),
/// for the given date and time: background, stars, globe, city markers.
/// False, with the reason in *why, when the city list cannot be opened.
bool composeFrame(Picture* picture, const DATETIME& now, std::string* why);

/// The globe's margin above and below in a picture of width x height: the
/// screen's globe diameter (screenHeight less the set margin above and
/// below), limited to both the width and the height less that margin on
/// each side, and centred.
int32_t marginFor(const Picture& with, int32_t width, int32_t height);

/// The name of a frame's k-th picture (k from 0) after the first's `path`:
/// "ZGLOB001.BMP", "ZGLOB001-2.BMP", "ZGLOB001-3.BMP"...
std::string picturePath(const std::string& path, size_t k);

/// How many map pixels round the largest globe of the layout can show:
/// pi times its diameter (what a named map is brought down to).
uint32_t mapNeedOf(const Picture& with, const DesktopLayout& layout);

/// The first monitor's picture in a frame made for `layout`: the first
/// picture, or its place in a spanned one.
DesktopPicture firstMonitorPicture(const DesktopLayout& layout, const std::vector<DesktopPicture>& frame);

/// The memory of one refresh's pictures, held until release() (between
/// refreshes the desktop and the files have them).
class Frame {
 public:
  /// Draws the pictures for `layout` at `now` with what `with` holds
  /// (its pixels are the frame's), named after `path`, rows padded to four
  /// bytes as the image file has them. With `asFiles`, each picture is
  /// drawn straight into its image file (a temporary one until commit(),
  /// or a retired one drawn into again), else in memory. Empty, with the reason in *why, when memory runs out,
  /// a file cannot be made or the city list cannot be opened; empty or
  /// short when a stop is asked for.
  std::vector<DesktopPicture> draw(const Picture& with, const DesktopLayout& layout, const DATETIME& now,
                                   const std::string& path, std::string* why, bool asFiles = false);
  /// Gives the pictures their files: those drawn in files their names,
  /// those in memory written, each replacing its file whole. False, with
  /// globe's message in *why, if one cannot be.
  bool commit(std::string* why);
  /// Takes the files of pictures done with away from their names, to be
  /// drawn again in place by a later frame of the same sizes.
  void retire(const std::vector<DesktopPicture>& pictures);
  /// The memory given back; files drawn but not committed are removed.
  void release();
  /// The files retired and not drawn again removed.
  void removeSpares() { spares_.removeAll(); }

 private:
  // A picture's memory, in memory or in its file: rows padded to four
  // bytes as the image file has them.
  struct Canvas {
    int width = 0, height = 0;
    size_t stride = 0;
    uint8_t* rows = nullptr;
    bool zero = false;  // whether every pixel is zero
    std::string path;   // its file; empty for a picture placed in another
    PageMemory memory;  // the header, then the rows
    MappedFile file;
  };
  bool allocate(Canvas* c, int width, int height, std::string* why, const std::string& path = {},
                bool inFile = false);
  bool drawSpanned(Picture* p, const DesktopLayout& layout, const DATETIME& now, const std::string& path,
                   bool asFiles, std::string* why);

  std::vector<Canvas> drawn_;  // one per monitor size
  Canvas spanning_;
  SpareFiles spares_;
};
