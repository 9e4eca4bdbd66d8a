// The check of the city table for entries that share a position.
#pragma once
#include <cstdint>
#include <string>

/// One "Coincidencia entre %d y %d en %d,%d" line for every pair of entries
/// a < b with equal x and y, in loop order; the numbers are the places of
/// the two x values in the list (2a, 2b), then x and y. `values` holds
/// x, y of `entries` entries.
std::string duplicateReport(const int16_t* values, int entries);
