// The x11 back-end: the picture as a pixmap on the root window, published in
// _XROOTPMAP_ID and ESETROOT_PMAP_ID so compositors and pseudo-transparent
// terminals follow, and marked in _HELIORAMA_PMAP as ours. globe's picture
// spans the root window with a globe made for each monitor (RandR); a
// picture of another size sits centred on every monitor, the background
// colour between.
//
// One connection stays open between pictures; the pixmap outlives it
// (RetainPermanent). Each picture is drawn into the pixmap on show, which
// is published again: a fresh pixmap each time would cost the server new
// memory for every picture. A picture we replace is freed: ours directly,
// an earlier run's the way Esetroot and feh do it (XKillClient). Another
// program's picture is left alive, and a "none" puts it back; without one,
// "none" is a black picture.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "desktop/backend.h"
#include "desktop/x11.h"
#include "desktop/x11_image.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "shared/bmp_layout.h"

namespace {

// Errors of single requests (a pixmap already gone) are noted and the step
// goes on.
std::atomic<bool> requestFailed{false};
int noteError(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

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

// A live pixmap, not a window (a window id in a record would pass the
// geometry check alone).
bool pixmapAlive(Display* d, Pixmap p) {
  Window root;
  int x, y;
  unsigned w, h, border, depth;
  requestFailed = false;
  if (p == None || !XGetGeometry(d, p, &root, &x, &y, &w, &h, &border, &depth) || requestFailed) return false;
  XWindowAttributes attributes;
  return !XGetWindowAttributes(d, p, &attributes);
}

struct Area {
  int x, y, width, height;
  bool primary;
};

// The screen's size now, from the server: Xlib's DisplayWidth and
// DisplayHeight keep the size the connection opened with, which a monitor
// plugged in or out since has changed.
void screenSize(Display* d, int* width, int* height) {
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  if (XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &w, &h, &border, &depth) && w > 0 && h > 0) {
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
  } else {
    *width = DisplayWidth(d, DefaultScreen(d));
    *height = DisplayHeight(d, DefaultScreen(d));
  }
}

// The active monitors, the primary first; the whole screen without RandR.
std::vector<Area> monitors(Display* d) {
  std::vector<Area> found;
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
  for (int i = 0; i < count; ++i) {
    Area a = {info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0};
    if (a.width <= 0 || a.height <= 0) continue;
    if (info[i].primary) found.insert(found.begin(), a);
    else found.push_back(a);
  }
  if (info) XRRFreeMonitors(info);
  if (found.empty()) {
    Area whole = {0, 0, 0, 0, false};
    screenSize(d, &whole.width, &whole.height);
    found.push_back(whole);
  }
  return found;
}

// The connection kept between pictures, and what it published.
struct Session {
  Display* display = nullptr;
  std::string name;          // the DISPLAY it was opened for
  Pixmap ours = None;        // the picture this connection published,
  int oursWidth = 0, oursHeight = 0;  // drawn over by the next
  Pixmap earlierRun = None;  // a picture an earlier globe left (marked)
  std::unique_ptr<ServerImage> band;  // kept while the picture's width stays
};
// Never destroyed: no X request at exit, where a server that stopped
// answering would hold the process.
Session& session = *new Session;

// The bytes of the band the picture goes to the server in, kept from one
// refresh to the next: a whole 4K picture in shared memory would hold
// 33 MB, taken afresh each time. The server has read a band before it is
// filled again, and each wait costs a switch to the server and back: a
// band of 2 MiB (136 rows at 4K) waits 15 times, where 1 MiB waited 33.
constexpr size_t kBandBytes = 2 << 20;

// A screen-sized pixmap: a picture of the screen's size as it is, another
// centred on every monitor (cut to the monitor where it is larger), on the
// background colour. The pixmap is ours on show, unless the screen changed
// size.
Pixmap compose(Display* d, const X11Picture& pic, std::string* error) {
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  if (visual->c_class != TrueColor) {
    *error = "the X display has no true-colour visual";
    return None;
  }
  // Rows of 32-bit pixels, the usual visual's (a 16-bit one's band holds half).
  const int band = std::clamp(static_cast<int>(kBandBytes / (4 * static_cast<size_t>(std::max(pic.width, 1)))), 1,
                              std::max(pic.height, 1));
  std::unique_ptr<ServerImage>& image = session.band;
  if (pic.rows && (!image || !image->fits(pic.width, band))) {
    image = std::make_unique<ServerImage>(d, pic.width, band);
    if (!image->ok()) {
      image.reset();
      *error = "no memory for the picture";
      return None;
    }
  }
  const Window root = RootWindow(d, screen);
  int width, height;
  screenSize(d, &width, &height);
  const bool reuse = session.ours != None && session.oursWidth == width && session.oursHeight == height;
  const Pixmap pm = reuse ? session.ours : XCreatePixmap(d, root, width, height, DefaultDepth(d, screen));
  GC gc = XCreateGC(d, pm, 0, nullptr);
  // The background colour: the picture's corner, where nothing is painted.
  const std::vector<Area> all = pic.width == width && pic.height == height
                                    ? std::vector<Area>{{0, 0, width, height, true}}
                                    : monitors(d);
  if (!pic.rows || all.size() > 1 || pic.width < width || pic.height < height) {
    XSetForeground(d, gc, pic.rows ? x11Pixel(d, pic.at(0, 0)) : BlackPixel(d, screen));
    XFillRectangle(d, pm, gc, 0, 0, width, height);
  }
  // Band by band through the one image, the lowest first, as the
  // picture's rows lie in memory; the server has read a band before the
  // image is filled again.
  const int bands = pic.rows ? (pic.height + band - 1) / band : 0;
  for (int n = 0; n < bands; ++n) {
    const int from = (bands - 1 - n) * band, to = std::min(pic.height, from + band);
    if (n > 0) XSync(d, False);
    image->fill(pic, from, to);
    for (const Area& m : all) {
      const int left = m.x + (m.width - pic.width) / 2, top = m.y + (m.height - pic.height) / 2;
      const int x0 = std::max(left, m.x), y0 = std::max(top + from, m.y);
      const int x1 = std::min(left + pic.width, m.x + m.width);
      const int y1 = std::min(top + to, m.y + m.height);
      if (x1 > x0 && y1 > y0) image->put(pm, gc, x0 - left, y0 - top - from, x0, y0, x1 - x0, y1 - y0);
    }
  }
  XFlush(d);
  XFreeGC(d, gc);
  session.oursWidth = width;
  session.oursHeight = height;
  return pm;
}

Display* connection(std::string* error) {
  const char* name = getenv("DISPLAY");
  const std::string wanted = name ? name : "";
  if (session.display && (connectionLost || wanted != session.name)) {
    session.band.reset();
    XCloseDisplay(session.display);
    session = Session();
  }
  if (session.display) return session.display;
  Display* d = openDisplay(error);
  if (!d) return nullptr;
  XSetErrorHandler(noteError);
  XSetCloseDownMode(d, RetainPermanent);
  session.display = d;
  session.name = wanted;
  // An earlier globe's picture showing: freed once replaced.
  const Window root = DefaultRootWindow(d);
  const Pixmap shown = pixmapProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False));
  if (shown != None && shown == pixmapProperty(d, root, XInternAtom(d, "_HELIORAMA_PMAP", False)))
    session.earlierRun = shown;
  return d;
}

// Puts a pixmap on the root window and publishes it; `mine` marks it ours.
// Puts pm on the root; ESETROOT_PMAP_ID names it too, unless esetroot is
// false (a pixmap given back that was published without it: setters that
// follow the Esetroot rule kill the client of a pixmap named there).
void publish(Display* d, Pixmap pm, bool mine, bool esetroot = true) {
  const Window root = DefaultRootWindow(d);
  const Atom rootPmap = XInternAtom(d, "_XROOTPMAP_ID", False);
  const Atom esetrootPmap = XInternAtom(d, "ESETROOT_PMAP_ID", False);
  const Atom marker = XInternAtom(d, "_HELIORAMA_PMAP", False);
  const Pixmap old = pixmapProperty(d, root, rootPmap);
  const auto* id = reinterpret_cast<unsigned char*>(&pm);
  XChangeProperty(d, root, rootPmap, XA_PIXMAP, 32, PropModeReplace, id, 1);
  if (esetroot) XChangeProperty(d, root, esetrootPmap, XA_PIXMAP, 32, PropModeReplace, id, 1);
  else XDeleteProperty(d, root, esetrootPmap);
  if (mine) XChangeProperty(d, root, marker, XA_PIXMAP, 32, PropModeReplace, id, 1);
  else XDeleteProperty(d, root, marker);
  XSetWindowBackgroundPixmap(d, root, pm);
  XClearWindow(d, root);
  // What is replaced: ours is freed, an earlier run's goes with its
  // retained resources; another program's stays alive.
  if (session.ours != None && session.ours != pm) XFreePixmap(d, session.ours);
  if (old != pm && old == session.earlierRun && pixmapAlive(d, old)) XKillClient(d, old);
  session.ours = mine ? pm : None;
  if (old == session.earlierRun) session.earlierRun = None;
}

// A step on the kept connection. It may have died with its server (a new
// session on the same display): then once more on a new one.
template <typename Step>
bool inKeptSession(std::string* error, Step step) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Display* d = connection(error);
    if (!d) return false;
    if (!step(d)) return false;
    // A reply to the last request already told that the server carried
    // out every one before it (and sent their errors): no wait for that.
    if (LastKnownRequestProcessed(d) != NextRequest(d) - 1) XSync(d, False);
    if (!connectionLost) return true;
  }
  *error = "the connection to the X display was lost";
  return false;
}

// The programs that draw a desktop window over the root, and the desktop
// that shows globe's picture there.
const std::pair<const char*, const char*> kDesktopWindows[] = {
    {"caja", "mate"},       {"pcmanfm", "lxde"},      {"pcmanfm-qt", "lxqt"},    {"xfdesktop", "xfce"},
    {"plasmashell", "kde"}, {"nautilus", "gnome"},    {"nemo-desktop", "cinnamon"}, {"gnome-shell", "gnome"},
};

// What the desktop-window check needs of a window.
struct WindowFacts {
  bool desktop = false;  // _NET_WM_WINDOW_TYPE_DESKTOP
  bool opaqueShown = false;  // viewable, without an alpha channel
  int x = 0, y = 0, width = 0, height = 0;  // on the root
};

// A reply, freed once done with, or null; the request's error (a window
// gone meanwhile) comes back here, not to Xlib's handler, and is dropped.
template <typename Reply, typename Cookie>
std::unique_ptr<Reply, decltype(&free)> answer(Reply* (*get)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                                               xcb_connection_t* c, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  Reply* reply = get(c, cookie, &error);
  free(error);
  return {reply, free};
}

// The facts of many windows in one round trip: all the requests go out
// before the first reply is read. Asked one by one, they took hundreds of
// round trips a refresh under a window manager (its frames' many
// children).
std::vector<WindowFacts> factsOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows, xcb_atom_t type,
                                 xcb_atom_t desktop, xcb_window_t root) {
  struct Asked {
    xcb_get_property_cookie_t type;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t place;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (xcb_window_t w : windows)
    asked.push_back({xcb_get_property(c, 0, w, type, XCB_ATOM_ATOM, 0, 16), xcb_get_window_attributes(c, w),
                     xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0)});
  std::vector<WindowFacts> facts(windows.size());
  for (size_t k = 0; k < asked.size(); ++k) {
    WindowFacts& f = facts[k];
    const auto t = answer(xcb_get_property_reply, c, asked[k].type);
    if (t && t->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(t.get()));
      const auto* end = atoms + xcb_get_property_value_length(t.get()) / sizeof(xcb_atom_t);
      f.desktop = std::find(atoms, end, desktop) != end;
    }
    const auto a = answer(xcb_get_window_attributes_reply, c, asked[k].attributes);
    const auto g = answer(xcb_get_geometry_reply, c, asked[k].geometry);
    const auto p = answer(xcb_translate_coordinates_reply, c, asked[k].place);
    if (!a || !g || !p) continue;
    f.opaqueShown = a->map_state == XCB_MAP_STATE_VIEWABLE && g->depth != 32;
    f.x = p->dst_x;
    f.y = p->dst_y;
    f.width = g->width;
    f.height = g->height;
  }
  return facts;
}

// The children of each window (bottom to top), in one round trip.
std::vector<std::vector<xcb_window_t>> childrenOf(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
  std::vector<xcb_query_tree_cookie_t> asked;
  for (xcb_window_t w : windows) asked.push_back(xcb_query_tree(c, w));
  std::vector<std::vector<xcb_window_t>> children;
  for (xcb_query_tree_cookie_t cookie : asked) {
    const auto tree = answer(xcb_query_tree_reply, c, cookie);
    const xcb_window_t* kids = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    children.emplace_back(kids, kids + (tree ? xcb_query_tree_children_length(tree.get()) : 0));
  }
  return children;
}

// The program (WM_CLASS's class, lower case) of an opaque desktop window
// (_NET_WM_WINDOW_TYPE_DESKTOP) that covers a whole monitor and so hides
// the root; "" when none does. A window manager's frame may hold it: the
// children of the root's children are looked at too. A window with an
// alpha channel (depth 32: nemo-desktop) lets the root show through.
std::string hidingDesktopWindow(Display* d) {
  xcb_connection_t* c = XGetXCBConnection(d);
  const xcb_atom_t type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const xcb_atom_t desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  const xcb_window_t root = DefaultRootWindow(d);
  std::vector<Area> screens;  // asked for once a shown window is found
  const auto hides = [&](const WindowFacts& f) {
    if (!f.opaqueShown) return false;
    if (screens.empty()) screens = monitors(d);
    for (const Area& m : screens)
      if (f.x <= m.x && f.y <= m.y && f.x + f.width >= m.x + m.width && f.y + f.height >= m.y + m.height) return true;
    return false;
  };
  const auto programOf = [&](xcb_window_t w) {
    XClassHint hint = {nullptr, nullptr};
    std::string name = "a desktop window";
    if (XGetClassHint(d, w, &hint) && (hint.res_class || hint.res_name)) {
      name = hint.res_class ? hint.res_class : hint.res_name;
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
  };
  // The root's children through Xlib: the reply tells it that the server
  // carried out every request so far, and the ones after it are all
  // answered before the end here (no further wait needed).
  std::vector<xcb_window_t> tops;
  Window rootOfTree, parent, *kids = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &rootOfTree, &parent, &kids, &count)) tops.assign(kids, kids + count);
  if (kids) XFree(kids);
  const std::vector<WindowFacts> top = factsOf(c, tops, type, desktop, root);
  // Once xcb finds the connection broken, Xlib's requests are null ones,
  // which its extensions do not check: none more here.
  const auto lost = [&] {
    if (xcb_connection_has_error(c)) connectionLost = true;
    return connectionLost.load();
  };
  if (lost()) return "";
  // A covering window of another type may be a frame around one.
  std::vector<xcb_window_t> frames;
  for (size_t k = 0; k < tops.size(); ++k)
    if (!top[k].desktop && hides(top[k])) frames.push_back(tops[k]);
  const std::vector<std::vector<xcb_window_t>> inside = childrenOf(c, frames);
  std::vector<xcb_window_t> inner;
  for (const auto& kids : inside) inner.insert(inner.end(), kids.begin(), kids.end());
  const std::vector<WindowFacts> innerFacts = factsOf(c, inner, type, desktop, root);
  if (lost()) return "";
  // The first from the bottom of the stack, a frame's children in their turn.
  size_t frame = 0, next = 0;
  for (size_t k = 0; k < tops.size(); ++k) {
    if (top[k].desktop) {
      if (hides(top[k])) return programOf(tops[k]);
    } else if (frame < frames.size() && frames[frame] == tops[k]) {
      for (xcb_window_t w : inside[frame++]) {
        const WindowFacts& f = innerFacts[next++];
        if (f.desktop && hides(f)) return programOf(w);
      }
    }
  }
  return "";
}

// The root window spanned: the primary monitor first, else the largest.
void describe(Display* d, DesktopLayout* layout) {
  *layout = DesktopLayout();
  const std::vector<Area> all = monitors(d);
  screenSize(d, &layout->width, &layout->height);
  layout->spanned = true;
  for (const Area& m : all) layout->monitors.push_back({"", m.x, m.y, m.width, m.height});
  if (!all.front().primary) largestFirst(&layout->monitors);
}

class X11 : public Desktop {
 public:
  const char* name() const override { return "x11"; }

  bool answers() {
    std::string why;
    return connection(&why) != nullptr;
  }

  // The root picture as its pixmap id, marked "ours" when globe's.
  bool read(Wallpaper* now, std::string* err) override {
    return inKeptSession(err, [&](Display* d) {
      const Window root = DefaultRootWindow(d);
      const Pixmap shown = pixmapProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False));
      // The pixmap this connection made lives until it frees it.
      if (shown == None || (shown != session.ours && !pixmapAlive(d, shown))) return true;
      now->emplace_back("pixmap", std::to_string(shown));
      if (shown == pixmapProperty(d, root, XInternAtom(d, "ESETROOT_PMAP_ID", False))) now->emplace_back("esetroot", "");
      if (shown == pixmapProperty(d, root, XInternAtom(d, "_HELIORAMA_PMAP", False))) now->emplace_back("ours", "");
      return true;
    });
  }

  bool showsOurs(const Wallpaper& now) override {
    for (const auto& [key, value] : now)
      if (key == "ours") return true;
    return false;
  }

  // The root is changed through this very connection, which tells a
  // failure; the plain background is painted into globe's own pixmap,
  // which a read cannot tell from the picture.
  bool readsBack() const override { return false; }

  bool show(const std::vector<DesktopPicture>& pictures, std::string* err) override {
    const DesktopPicture& picture = pictures.front();
    X11Picture pic;
    std::vector<uint8_t> file;
    if (picture.rows) {
      pic = {picture.rows, picture.rowBytes(), picture.width, picture.height};
    } else if (!readBitmap(picture.path, &file, &pic)) {
      *err = "cannot read " + picture.path;
      return false;
    }
    std::string hidden;
    const bool published = inKeptSession(err, [&](Display* d) {
      const Pixmap pm = compose(d, pic, err);
      if (pm != None) publish(d, pm, true);
      hidden = pm != None ? hidingDesktopWindow(d) : "";
      return pm != None || connectionLost;
    });
    if (!published || hidden.empty()) return published;
    // On the root, but nobody sees it there. Told whole on the panel's
    // 80 columns, after "Wallpaper not changed: ".
    *err = hidden + " covers the root window";
    for (const auto& [program, desktop] : kDesktopWindows)
      if (hidden == program) *err = hidden + " covers it: use HELIORAMA_DESKTOP=" + std::string(desktop);
    return false;
  }

  // The recorded pixmap when it is still alive, in the root properties it
  // was in, else black.
  bool giveBack(const Wallpaper& record, const Wallpaper&, std::string* err) override {
    bool esetroot = false;
    for (const auto& [key, value] : record) esetroot = esetroot || key == "esetroot";
    return inKeptSession(err, [&](Display* d) {
      for (const auto& [key, value] : record) {
        const Pixmap users = key == "pixmap" ? strtoul(value.c_str(), nullptr, 10) : None;
        if (pixmapAlive(d, users)) {
          publish(d, users, false, esetroot);
          return true;
        }
      }
      const Pixmap black = compose(d, X11Picture(), err);
      if (black != None) publish(d, black, true);
      return black != None || connectionLost;
    });
  }

  void forget() override {
    if (session.display && session.ours != None) XFreePixmap(session.display, session.ours);
    session.ours = None;
    if (session.display) XSync(session.display, False);
  }

 private:
  // A picture we do not hold in memory: read by the file's layout.
  static bool readBitmap(const std::string& path, std::vector<uint8_t>* file, X11Picture* pic) {
    SharedFile in(path.c_str());
    uint8_t header[kBitmapHeaderSize];
    int32_t width = 0, height = 0;
    if (!in.isOpen() || readFully(in.fd(), header, sizeof header) != sizeof header ||
        !readBitmapHeader(header, &width, &height))
      return false;
    file->resize(bitmapRowBytes(width) * height);
    if (readFully(in.fd(), file->data(), file->size()) != file->size()) return false;
    *pic = {file->data(), bitmapRowBytes(width), width, height};
    return true;
  }
};

}  // namespace

std::unique_ptr<Desktop> makeX11Desktop(bool onlyIfAnswering) {
  auto desktop = std::make_unique<X11>();
  if (onlyIfAnswering && !desktop->answers()) return nullptr;
  return desktop;
}

// On the kept connection: asked at every refresh by the desktops that take
// their monitors from RandR (x11 itself too).
bool x11Layout(DesktopLayout* layout) {
  std::string error;
  return inKeptSession(&error, [&](Display* d) {
    describe(d, layout);
    return true;
  });
}

std::vector<std::string> x11OutputNames() {
  std::vector<std::string> names;
  Display* d = openDisplay(nullptr);
  if (!d) return names;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  for (int i = 0; res && i < res->noutput; ++i) {
    XRROutputInfo* out = XRRGetOutputInfo(d, res, res->outputs[i]);
    if (out && out->connection == RR_Connected) names.emplace_back(out->name, out->nameLen);
    if (out) XRRFreeOutputInfo(out);
  }
  if (res) XRRFreeScreenResources(res);
  XCloseDisplay(d);
  return names;
}
