#include "platform/zeroed_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ldg {
namespace {

// Under AddressSanitizer every block comes from calloc, which it surrounds
// with guard zones: an access past a window's end is then reported instead
// of landing in the rest of its last page.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool TAKE_FRESH_PAGES = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool TAKE_FRESH_PAGES = false;
#else
constexpr bool TAKE_FRESH_PAGES = true;
#endif
#else
constexpr bool TAKE_FRESH_PAGES = true;
#endif

}  // namespace

ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) {
  if (other.empty()) return;
  assign(other.size_, 0);
  std::memcpy(data_, other.data_, size_);
}

ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
  if (this != &other) *this = ZeroedBytes(other);
  return *this;
}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ZeroedBytes::assign(size_t count, uint8_t value) {
  release();
  if (count == 0) return;
  void* block = nullptr;
  bool mapped = false;
  if (TAKE_FRESH_PAGES && count >= LARGE_ZEROED_BLOCK) {
    block = mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mapped = block != MAP_FAILED;
    if (!mapped) block = nullptr;
  }
  // calloc clears only memory it hands out again.
  if (block == nullptr) block = std::calloc(count, 1);
  // As std::vector does: the memory budget of the host layer refuses sizes
  // long before the system runs out.
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(block);
  size_ = count;
  mapped_ = mapped;
  if (value != 0) std::memset(data_, value, size_);
}

void ZeroedBytes::resize(size_t count) {
  if (count == size_) return;
  ZeroedBytes bigger(count);
  if (count != 0 && size_ != 0) std::memcpy(bigger.data_, data_, std::min(count, size_));
  *this = std::move(bigger);
}

void ZeroedBytes::release() noexcept {
  if (data_ != nullptr) {
    if (mapped_) {
      munmap(data_, size_);
    } else {
      std::free(data_);
    }
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace ldg
