// Fixed-width little-endian fields: the one place where 16- and 32-bit
// numbers of the stored formats (record file header, status words, screen
// form, index header and entries) become bytes and back. No format casts a
// struct onto its bytes. The caller makes sure the 2 or 4 bytes lie inside
// its buffer.
#pragma once

#include <cstdint>

namespace ldg {

inline uint16_t read_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t read_i16le(const uint8_t* p) { return static_cast<int16_t>(read_u16le(p)); }

inline void write_u16le(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void write_i16le(uint8_t* p, int16_t value) { write_u16le(p, static_cast<uint16_t>(value)); }

inline uint32_t read_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void write_u32le(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

}  // namespace ldg
