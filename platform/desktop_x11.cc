// The x11 back-end: the picture as a pixmap on the root window, published in
// _XROOTPMAP_ID and ESETROOT_PMAP_ID so compositors and pseudo-transparent
// terminals follow. The pixmap outlives the connection (RetainPermanent);
// the previous one is freed the way Esetroot and feh do it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "shared/bytes.h"

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A lost connection (server gone, logout) must not end the process through
// Xlib's default handler: the step fails and globe goes on.
std::atomic<bool> connectionLost{false};
int noteLostConnection(Display*) {
  connectionLost = true;
  return 0;
}
void survive(Display*, void*) { connectionLost = true; }

// A server that accepts the connection and never answers (a stale forwarded
// display) would hang XOpenDisplay for ever: wait a few seconds at most,
// then take the display for unreachable for the rest of the run.
constexpr auto kConnectDeadline = std::chrono::seconds(5);
std::atomic<bool> displayMute{false};
Thread* stuckConnector = nullptr;

struct Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false, abandoned = false;
  Display* display = nullptr;
};

Display* openDisplay(std::string* error) {
  const char* why = "cannot open the X display";
  if (displayMute) {
    if (error) *error = "the X display does not answer";
    return nullptr;
  }
  XSetIOErrorHandler(noteLostConnection);
  auto attempt = std::make_shared<Attempt>();
  auto* connector = new Thread;  // left waiting if the server never answers
  bool started = connector->start([attempt] {
    Display* d = XOpenDisplay(nullptr);
    std::lock_guard<std::mutex> lock(attempt->mutex);
    if (attempt->abandoned && d) XCloseDisplay(d);
    else attempt->display = d;
    attempt->finished = true;
    attempt->done.notify_all();
  });
  if (!started) {
    delete connector;
    if (error) *error = why;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(attempt->mutex);
  if (!attempt->done.wait_for(lock, kConnectDeadline, [&] { return attempt->finished; })) {
    attempt->abandoned = true;
    displayMute = true;
    stuckConnector = connector;  // still waiting; it ends with the process
    if (error) *error = "the X display does not answer";
    return nullptr;
  }
  lock.unlock();
  delete connector;  // joins
  Display* d = attempt->display;
  if (!d) {
    if (error) *error = why;
    return nullptr;
  }
  connectionLost = false;
  XSetIOErrorExitHandler(d, survive, nullptr);
  return d;
}

Pixmap pixmapProperty(Display* d, Window root, Atom name) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  Pixmap p = None;
  if (XGetWindowProperty(d, root, name, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) == Success &&
      type == XA_PIXMAP && format == 32 && items == 1)
    p = *reinterpret_cast<Pixmap*>(data);
  if (data) XFree(data);
  return p;
}

// Where a colour channel sits in a TrueColor pixel.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(unsigned long mask) {
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  unsigned long place(uint8_t v) const {
    return bits >= 8 ? static_cast<unsigned long>(v) << (shift + bits - 8)
                     : static_cast<unsigned long>(v >> (8 - bits)) << shift;
  }
};

bool paint(Display* d, Pixmap pm, int fd, int width, int height, std::string* error) {
  int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  if (visual->c_class != TrueColor) {
    *error = "the X display has no true-colour visual";
    return false;
  }
  const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const int band = 64;
  std::vector<uint8_t> rows(rowBytes * band);
  XImage* image = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, width, band, 32, 0);
  if (!image) {
    *error = "no memory for the picture";
    return false;
  }
  image->data = static_cast<char*>(malloc(static_cast<size_t>(image->bytes_per_line) * band));
  GC gc = XCreateGC(d, pm, 0, nullptr);
  bool ok = image->data != nullptr;
  // File rows run bottom-up: file row r is picture row height - 1 - r.
  for (int top = 0; ok && top < height; top += band) {
    const int n = height - top < band ? height - top : band;
    for (int k = 0; k < n && ok; ++k) {
      const int fileRow = height - 1 - (top + k);
      ok = pread(fd, rows.data(), rowBytes, 26 + static_cast<off_t>(fileRow) * rowBytes) ==
           static_cast<ssize_t>(rowBytes);
      for (int x = 0; ok && x < width; ++x) {
        const uint8_t* p = &rows[3 * static_cast<size_t>(x)];
        XPutPixel(image, x, k, red.place(p[2]) | green.place(p[1]) | blue.place(p[0]));
      }
    }
    if (ok) XPutImage(d, pm, gc, image, 0, 0, 0, top, width, n);
  }
  if (!ok && error->empty()) *error = "the picture file is short";
  XFreeGC(d, gc);
  XDestroyImage(image);
  return ok;
}

}  // namespace

bool x11ScreenSize(int* width, int* height) {
  Display* d = openDisplay(nullptr);
  if (!d) return false;
  *width = DisplayWidth(d, DefaultScreen(d));
  *height = DisplayHeight(d, DefaultScreen(d));
  XCloseDisplay(d);
  return true;
}

bool x11SetBackground(const std::string& path, std::string* error) {
  SharedFile file(path.c_str());  // the empty path opens nothing
  const int fd = file.fd();
  int width = 0, height = 0;
  if (!path.empty()) {
    uint8_t header[26];
    if (fd < 0 || readFully(fd, header, sizeof header) != sizeof header || header[0] != 'B' ||
        header[1] != 'M' || get_u16le(header + 24) != 24) {
      *error = "cannot read " + path;
      return false;
    }
    width = static_cast<int>(get_u16le(header + 18));
    height = static_cast<int>(get_u16le(header + 20));
  }
  Display* d = openDisplay(error);
  if (!d) return false;
  XSetErrorHandler(ignoreErrors);
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  const Atom rootPmap = XInternAtom(d, "_XROOTPMAP_ID", False);
  const Atom esetroot = XInternAtom(d, "ESETROOT_PMAP_ID", False);

  // The previous picture's retained client (ours or another setter's) goes.
  const Pixmap old = pixmapProperty(d, root, rootPmap);
  if (old != None && old == pixmapProperty(d, root, esetroot)) XKillClient(d, old);

  bool ok = true;
  if (path.empty()) {
    XDeleteProperty(d, root, rootPmap);
    XDeleteProperty(d, root, esetroot);
    XSetWindowBackground(d, root, BlackPixel(d, screen));
    XClearWindow(d, root);
  } else {
    Pixmap pm = XCreatePixmap(d, root, width, height, DefaultDepth(d, screen));
    ok = paint(d, pm, fd, width, height, error);
    if (ok) {
      XChangeProperty(d, root, rootPmap, XA_PIXMAP, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pm), 1);
      XChangeProperty(d, root, esetroot, XA_PIXMAP, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&pm), 1);
      XSetWindowBackgroundPixmap(d, root, pm);
      XClearWindow(d, root);
      XSetCloseDownMode(d, RetainPermanent);
    } else {
      XFreePixmap(d, pm);
    }
  }
  XSync(d, False);
  if (connectionLost) {
    ok = false;
    *error = "the connection to the X display was lost";
  }
  XCloseDisplay(d);
  return ok;
}
