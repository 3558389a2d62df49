#include "store/password.h"

namespace ldg {
namespace {

// XOR with a byte outside the typeable range: the step undoes itself, and a
// typeable character can only become 0 if it equalled the key.
constexpr uint8_t SCRAMBLE_KEY = 0xA5;

}  // namespace

uint8_t scramble_password_char(uint8_t c) { return static_cast<uint8_t>(c ^ SCRAMBLE_KEY); }

std::array<uint8_t, PASSWORD_MAX> encode_password(std::string_view password) {
  std::array<uint8_t, PASSWORD_MAX> stored{};
  for (size_t i = 0; i < password.size() && i < PASSWORD_MAX; ++i) {
    const auto c = static_cast<uint8_t>(password[i]);
    if (c == 0) break;
    stored[i] = scramble_password_char(c);
  }
  return stored;
}

std::string decode_password(const std::array<uint8_t, PASSWORD_MAX>& stored) {
  std::string password;
  for (uint8_t byte : stored) {
    if (byte == 0) break;
    const uint8_t c = scramble_password_char(byte);
    if (c == 0) break;  // a NUL cannot be part of a password
    password.push_back(static_cast<char>(c));
  }
  return password;
}

}  // namespace ldg
