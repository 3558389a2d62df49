// Zero-filled bytes that are not written to become zero.
//
// The work buffers are zero-filled when the settings are loaded, but most
// runs use little of them: a start and quit touches neither the file RAM
// nor the index RAM window. Blocks of LARGE_ZEROED_BLOCK bytes and more are
// taken as fresh pages from the system, which are zero already and cost
// nothing until first used; smaller ones (and all of them under
// AddressSanitizer) come from calloc. Either way no pass over the block is
// made to clear it.
//
// The part of std::vector<uint8_t>'s interface the work buffers need.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ldg {

constexpr size_t LARGE_ZEROED_BLOCK = 16 * 1024;

class ZeroedBytes {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  ZeroedBytes() = default;
  explicit ZeroedBytes(size_t count) { assign(count, 0); }
  ZeroedBytes(const ZeroedBytes& other);
  ZeroedBytes(ZeroedBytes&& other) noexcept;
  ZeroedBytes& operator=(const ZeroedBytes& other);
  ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
  ~ZeroedBytes() { release(); }

  // count bytes of value, in a block of its own (count 0: none).
  void assign(size_t count, uint8_t value);
  // count bytes: the first ones as they are, any new ones zero (a block of
  // its own, as assign).
  void resize(size_t count);
  // Gives the block back; the size becomes 0.
  void clear() { release(); }
  void shrink_to_fit() {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

  friend bool operator==(const ZeroedBytes& a, const ZeroedBytes& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const ZeroedBytes& a, const std::vector<uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void release() noexcept;

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;  // fresh pages (munmap) rather than calloc (free)
};

}  // namespace ldg
