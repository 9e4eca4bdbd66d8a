// A picture in the X server's pixel format, ready to go into a pixmap: in
// shared memory where the server offers it (a local server), else in ours
// for XPutImage. For true-colour visuals, which every desktop today has.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>

/// A picture's rows: bottom row first, blue-green-red, `stride` bytes apart.
struct X11Picture {
  const uint8_t* rows = nullptr;
  size_t stride = 0;
  int width = 0, height = 0;
  const uint8_t* at(int x, int yFromTop) const {
    return rows + static_cast<size_t>(height - 1 - yFromTop) * stride + 3 * static_cast<size_t>(x);
  }
};

/// The server's pixel for a blue-green-red colour (a true-colour visual).
unsigned long x11Pixel(Display* d, const uint8_t* bgr);

class ServerImage {
 public:
  ServerImage(Display* d, int width, int height);
  ~ServerImage();
  ServerImage(const ServerImage&) = delete;
  ServerImage& operator=(const ServerImage&) = delete;

  bool ok() const { return image_ != nullptr; }
  bool fits(int width, int height) const {
    return image_ && image_->width == width && image_->height == height;
  }
  /// Converts rows fromY..toY-1 (from the top) of a picture as wide as
  /// the image into its rows from the top (as many as it has), the lowest
  /// first.
  void fill(const X11Picture& pic, int fromY, int toY);
  /// Copies a part of the image into a drawable.
  void put(Drawable to, GC gc, int srcX, int srcY, int x, int y, int width, int height);

 private:
  void release();

  Display* d_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_ = {};
  bool attached_ = false;
};
