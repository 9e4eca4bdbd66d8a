/*
 * Fills the frame with one colour, stored blue first, by copying its painted start onto the rest.
 */
#include "renderer/backdrop.h"

#include <cstring>

#include "renderer/state.h"

void fillBackground() {
  const size_t rowBytes = static_cast<size_t>(screenWidth) * 3;
  const size_t total = rowBytes * screenHeight;
  if (total == 0) return;
  const uint8_t pixel[3] = {settings.backgroundBlue, settings.backgroundGreen,
                            settings.backgroundRed};
  memcpy(frameBuffer, pixel, 3);
  // Double the painted part until the frame is full.
  for (size_t done = 3; done < total;) {
    // For a total of 30 bytes the copies are 3, 6, 12 and a last 6; n never exceeds done, so
    // source and destination cannot overlap.
    size_t n = done < total - done ? done : total - done;
    memcpy(frameBuffer + done, frameBuffer, n);
    done += n;
  }
}
