#include "desktop/x11_image.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// Blue, green, red in memory to the 32-bit pixels of the usual 24-bit
// visual (blue, green, red, 0), `n` of them. Four pixels come from three
// 32-bit words; with SSSE3 one shuffle does four at a time.
void toWords(const uint8_t* p, uint32_t* out, int n) {
  int x = 0;
  for (; x + 4 <= n; x += 4, p += 12) {
    uint32_t w[3];
    memcpy(w, p, sizeof w);
    out[x] = w[0] & 0xffffff;
    out[x + 1] = (w[0] >> 24 | w[1] << 8) & 0xffffff;
    out[x + 2] = (w[1] >> 16 | w[2] << 16) & 0xffffff;
    out[x + 3] = w[2] >> 8;
  }
  for (; x < n; ++x, p += 3) out[x] = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

#ifdef __x86_64__
// The stores go straight to memory (non-temporal): the X server has just
// read the band from its own core, and writing over lines still in that
// core's cache cost up to four times the conversion itself. They need
// aligned rows: the pixels before the first aligned one go the plain way.
int plainUntilAligned(const uint8_t* p, uint32_t* out, int n, uintptr_t alignment) {
  int x = 0;
  while (x < n && reinterpret_cast<uintptr_t>(out + x) % alignment) ++x;
  toWords(p, out, x);
  return x;
}

// Eight pixels a step: two groups of four, one in each half of a register.
[[gnu::target("avx2")]] void toWordsShuffled8(const uint8_t* p, uint32_t* out, int n) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int x = plainUntilAligned(p, out, n, 32);
  p += 3 * x;
  // The second load reads 16 bytes for 12: the last pixels go the plain way.
  for (; x + 10 <= n; x += 8, p += 24) {
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(both, spread));
  }
  toWords(p, out + x, n - x);
}

[[gnu::target("ssse3")]] void toWordsShuffled(const uint8_t* p, uint32_t* out, int n) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int x = plainUntilAligned(p, out, n, 16);
  p += 3 * x;
  // Each load reads 16 bytes for 12: the last pixels go the plain way.
  for (; x + 6 <= n; x += 4, p += 12)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread));
  toWords(p, out + x, n - x);
}
#endif

void convertRow(const uint8_t* p, uint32_t* out, int n) {
#ifdef __x86_64__
  static const bool wide = __builtin_cpu_supports("avx2"), shuffle = __builtin_cpu_supports("ssse3");
  if (wide) return toWordsShuffled8(p, out, n);
  if (shuffle) return toWordsShuffled(p, out, n);
#endif
  toWords(p, out, n);
}

// Makes the rows' non-temporal stores visible before the server is told
// to read them.
void rowsWritten() {
#ifdef __x86_64__
  _mm_sfence();
#endif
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
    // A narrow channel keeps the value's high bits: mask 0xf800 gives shift 11 and 5 bits, so 255
    // becomes 31 << 11 = 0xf800. A wider one gets the value in its top eight bits.
    return bits >= 8 ? static_cast<unsigned long>(v) << (shift + bits - 8)
                     : static_cast<unsigned long>(v >> (8 - bits)) << shift;
  }
};

// A visual's three channels, worked out once for a whole picture.
struct PixelFormat {
  Channel red, green, blue;
  explicit PixelFormat(const Visual* v) : red(v->red_mask), green(v->green_mask), blue(v->blue_mask) {}
  unsigned long pixel(const uint8_t* bgr) const {
    return red.place(bgr[2]) | green.place(bgr[1]) | blue.place(bgr[0]);
  }
};

// A refused attach (a remote server) is an X error, noted here.
bool attachFailed = false;
// Stands in for Xlib's default handler, which would end the program.
int noteAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

}  // namespace

unsigned long x11Pixel(Display* d, const uint8_t* bgr) {
  return PixelFormat(DefaultVisual(d, DefaultScreen(d))).pixel(bgr);
}

ServerImage::ServerImage(Display* d, int width, int height) : d_(d) {
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  const int depth = DefaultDepth(d, screen);
  if (XShmQueryExtension(d)) {
    image_ = XShmCreateImage(d, visual, depth, ZPixmap, nullptr, &shm_, width, height);
    if (image_) {
      const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * height;
      shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      void* at = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      // Comes after our own attach, which keeps the marked segment alive.
      if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both detach
      if (at != reinterpret_cast<void*>(-1)) {
        shm_.shmaddr = image_->data = static_cast<char*>(at);
        shm_.readOnly = False;
        // Lets errors of earlier requests reach the previous handler before ours takes over.
        XSync(d, False);
        attachFailed = false;
        auto* previous = XSetErrorHandler(noteAttachError);
        // XShmAttach only queues the request; the XSync after it waits until the server has
        // answered, so a refusal is already in attachFailed when it is read.
        attached_ = XShmAttach(d, &shm_) && (XSync(d, False), !attachFailed);
        XSetErrorHandler(previous);
      }
      // Leaves image_ null, which leads into the plain image below.
      if (!attached_) release();
    }
  }
  if (!image_) {
    image_ = XCreateImage(d, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (image_) {
      // From malloc, because XDestroyImage frees the data along with the image.
      image_->data = static_cast<char*>(malloc(static_cast<size_t>(image_->bytes_per_line) * height));
      if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
  }
}

ServerImage::~ServerImage() { release(); }

void ServerImage::fill(const X11Picture& pic, int fromY, int toY) {
  const Visual* visual = DefaultVisual(d_, DefaultScreen(d_));
  const bool direct = image_->bits_per_pixel == 32 && image_->byte_order == LSBFirst &&
                      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && visual->red_mask == 0xff0000 &&
                      visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
  const PixelFormat format(visual);
  toY = std::min(toY, fromY + image_->height);
  // Bottom row first: the picture's rows in the order they lie in memory,
  // which the processor reads ahead in, where going up costs twice the time.
  for (int y = toY - 1; y >= fromY; --y) {
    const uint8_t* p = pic.at(0, y);
    const int to = y - fromY;
    if (direct) {
      // The usual 24-bit visual: a refresh converts millions of pixels.
      convertRow(p, reinterpret_cast<uint32_t*>(image_->data + static_cast<size_t>(to) * image_->bytes_per_line),
                 pic.width);
    } else {
      for (int x = 0; x < pic.width; ++x, p += 3) XPutPixel(image_, x, to, format.pixel(p));
    }
  }
  if (direct) rowsWritten();
}

void ServerImage::put(Drawable to, GC gc, int srcX, int srcY, int x, int y, int width, int height) {
  // False asks for no completion event, so a caller needs an XSync before refilling rows the
  // server may still be reading.
  if (attached_) XShmPutImage(d_, to, gc, image_, srcX, srcY, x, y, width, height, False);
  else XPutImage(d_, to, gc, image_, srcX, srcY, x, y, width, height);
}

void ServerImage::release() {
  if (!image_) return;
  if (shm_.shmaddr) {
    // Not on a connection xcb found broken (its server is gone): Xlib can
    // no longer take the socket back and hands XShmDetach a null request.
    if (attached_ && !xcb_connection_has_error(XGetXCBConnection(d_))) {
      XShmDetach(d_, &shm_);
      XSync(d_, False);
    }
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
  image_ = nullptr;
  shm_ = {};
  attached_ = false;
}
