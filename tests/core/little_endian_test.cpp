// The field codec every stored format goes through: byte order, the sign of
// 16-bit fields, and that a write touches only its own bytes.
#include "core/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ldg {
namespace {

TEST(LittleEndian, SixteenBitFieldsInBothReadings) {
  struct Case {
    uint8_t low, high;
    uint16_t unsigned_value;
    int16_t signed_value;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, 0},
      {0x0E, 0x00, 14, 14},            // the record size of the smallest file
      {0x34, 0x12, 0x1234, 0x1234},    // low byte first
      {0xFF, 0x7F, 32767, 32767},
      {0x00, 0x80, 0x8000, -32768},    // a deleted record's status word bit
      {0xFF, 0xFF, 0xFFFF, -1},        // "deleted records are not reused"
  };
  for (const Case& c : cases) {
    const uint8_t bytes[2] = {c.low, c.high};
    EXPECT_EQ(read_u16le(bytes), c.unsigned_value) << c.unsigned_value;
    EXPECT_EQ(read_i16le(bytes), c.signed_value) << c.unsigned_value;

    std::array<uint8_t, 4> out = {0xAA, 0xAA, 0xAA, 0xAA};
    write_u16le(out.data() + 1, c.unsigned_value);
    EXPECT_EQ(out, (std::array<uint8_t, 4>{0xAA, c.low, c.high, 0xAA})) << c.unsigned_value;
    out = {0xAA, 0xAA, 0xAA, 0xAA};
    write_i16le(out.data() + 1, c.signed_value);
    EXPECT_EQ(out, (std::array<uint8_t, 4>{0xAA, c.low, c.high, 0xAA})) << c.signed_value;
  }
}

TEST(LittleEndian, ThirtyTwoBitFields) {
  // The text offset of a screen form: 30 x (n + 1) + 17.
  std::array<uint8_t, 6> out = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  write_u32le(out.data() + 1, 0x01020304u);
  EXPECT_EQ(out, (std::array<uint8_t, 6>{0xAA, 0x04, 0x03, 0x02, 0x01, 0xAA}));
  EXPECT_EQ(read_u32le(out.data() + 1), 0x01020304u);

  const uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(read_u32le(high), 0xFFFFFFFFu);  // no sign creeps in from the top byte
  const uint8_t top_only[4] = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(read_u32le(top_only), 0x80000000u);
}

}  // namespace
}  // namespace ldg
