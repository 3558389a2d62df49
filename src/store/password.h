// The password scrambling step: the one byte-for-byte transformation used
// both to store the password characters in the record file header and to
// read them back. It is its own inverse, and every character that can be
// typed (32 to 126) becomes a non-zero byte, so a 0 byte still ends a stored
// password.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ldg {

constexpr size_t PASSWORD_MAX = 8;

// Scrambles one character, or unscrambles one stored byte.
uint8_t scramble_password_char(uint8_t c);

// The 8 stored bytes of a password: each character (up to the first NUL, at
// most 8) scrambled, the bytes after a shorter password 0.
std::array<uint8_t, PASSWORD_MAX> encode_password(std::string_view password);

// The password held in 8 stored bytes: each byte unscrambled, stopping at a
// 0 byte (or at a byte that would unscramble to NUL).
std::string decode_password(const std::array<uint8_t, PASSWORD_MAX>& stored);

}  // namespace ldg
