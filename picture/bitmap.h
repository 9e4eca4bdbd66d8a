// Writing the background image file (layout in shared/bmp_layout.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "shared/bmp_layout.h"

/// How a write ended.
enum class ImageWrite { kWritten, kStopped, kCannotOpen, kCannotWrite };

/// Writes a picture to its path, replacing the file whole: in one piece
/// when its rows are padded as the file has them (the padding zero).
/// Nothing is written when the file cannot be created or written, or when
/// `stop` is set during the write.
ImageWrite writeImageFile(const DesktopPicture& picture, const std::atomic<uint8_t>* stop = nullptr);

/// The failure's message: "Error opening output file", "Error writing
/// output file"; empty for the others.
const char* imageWriteError(ImageWrite result);
