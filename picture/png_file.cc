/*
 * Encodes a picture held bottom row first, in blue-green-red order, as an RGB PNG written through
 * a ReplacingFile. libpng hands its bytes to writeBytes; a short write or another libpng error
 * jumps back to the setjmp in writePngFile, which abandons the file and reports failure. The file
 * is committed only once the whole PNG has been written.
 */
#include "picture/png_file.h"

#include <png.h>

#include <vector>

#include "platform/files.h"

namespace {

void writeBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* file = static_cast<ReplacingFile*>(png_get_io_ptr(png));
  if (!file->write(data, size)) png_error(png, "short write");
}

// Given because with a null flush libpng uses its own, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// A libpng error handler must not return.
void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

bool writePngFile(const DesktopPicture& picture, std::string* why) {
  const std::string& path = picture.path;
  const int32_t width = picture.width, height = picture.height;
  ReplacingFile file;
  if (!file.open(path)) {
    *why = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Made before setjmp, so that no jump skips its construction or destruction.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.abandon();
    *why = "cannot write " + path;
    return false;
  }
  png_set_write_fn(png, &file, writeBytes, flushNothing);
  // zlib's fastest level with one filter: a 4K picture in a fraction of
  // the default's time, for about a fifth more bytes.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG wants the top row first: with height 3, y runs 2, 1, 0.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* from = picture.rows + static_cast<size_t>(y) * picture.rowBytes();
    for (int32_t x = 0; x < width; ++x) {
      // Held bytes 10, 20, 30 go out as 30, 20, 10.
      row[3 * x] = from[3 * x + 2];
      row[3 * x + 1] = from[3 * x + 1];
      row[3 * x + 2] = from[3 * x];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (!file.commit()) {
    *why = "cannot write " + path;
    return false;
  }
  return true;
}
