// Little-endian words read out of bytes a test got back from disk, with the
// test's own arithmetic rather than the program's decoders, so that a fault
// in a decoder cannot hide itself by being used on both sides of a check.
// A read past the end fails the test and gives 0xDEAD, a value no check
// expects, instead of quietly reading as zero.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ldg::test {

inline uint16_t le16_at(const std::string& bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) {
    ADD_FAILURE() << "word at " << at << " read past the end of " << bytes.size() << " bytes";
    return 0xDEAD;
  }
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// The same word read as a signed number (as stored form words are).
inline int le16s_at(const std::string& bytes, size_t at) { return static_cast<int16_t>(le16_at(bytes, at)); }

inline uint32_t le32_at(const std::string& bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) {
    ADD_FAILURE() << "double word at " << at << " read past the end of " << bytes.size() << " bytes";
    return 0xDEADDEAD;
  }
  return static_cast<uint32_t>(le16_at(bytes, at)) | (static_cast<uint32_t>(le16_at(bytes, at + 2)) << 16);
}

}  // namespace ldg::test
