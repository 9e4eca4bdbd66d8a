// A globe row seen from another latitude: every pixel its own place on the
// globe and its own light, worked out four pixels a step with AVX2 where
// the processor has it (the same operations as one by one).
#pragma once
#include <cstdint>
#include <vector>

#include "picture/picture.h"
#include "picture/shade.h"
#include "picture/view.h"

/// Paints the pixels xFirst..xLast (from the centre column, `centre`) of
/// the globe row at s (1 at the south side to -1 at the north, as
/// View has it) with the looks. `scratch` is the caller's, reused from row
/// to row.
void paintRowFromLatitude(const Picture& p, const LookLight& s, const View& view, double sRow, int64_t xFirst,
                          int64_t xLast, uint8_t* centre, std::vector<double>* scratch);
