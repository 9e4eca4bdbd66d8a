// Integers packed byte by byte: little-endian for the formats written
// here, big-endian for those read (PNG, JPEG).
#pragma once
#include <cstdint>

inline void put_u16le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put_u32le(uint8_t* p, uint32_t v) {
  put_u16le(p, v);
  put_u16le(p + 2, v >> 16);
}

inline uint32_t get_u16le(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }

inline uint32_t get_u32le(const uint8_t* p) { return get_u16le(p) | (get_u16le(p + 2) << 16); }

inline int32_t get_s16le(const uint8_t* p) { return static_cast<int16_t>(get_u16le(p)); }

inline uint32_t get_u16be(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

inline uint32_t get_u32be(const uint8_t* p) { return (get_u16be(p) << 16) | get_u16be(p + 2); }
