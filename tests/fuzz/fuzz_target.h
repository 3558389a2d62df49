// Fuzz targets: one function per parser of outside input, fed arbitrary
// bytes. Each target lives in a file of its own, tests/fuzz/<name>_fuzz.cpp,
// and registers itself with LDG_FUZZ_TARGET; its seed inputs are the files
// of tests/fuzz/<name>/. The suite runs every target over its seeds and a
// fixed set of mutations of them (corpus_test.cpp); with clang, a libFuzzer
// binary per target is built for longer runs (docs/fuzzing.md).
//
// A target must not crash, hang or trip a sanitizer on any input; what it
// makes of the input is the parser's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ldg::fuzz {

using FuzzFunction = void (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
  std::string name;
  FuzzFunction run = nullptr;
};

// Called by LDG_FUZZ_TARGET at start-up; returns a dummy for the static.
int register_fuzz_target(const char* name, FuzzFunction run);
const std::vector<FuzzTarget>& fuzz_targets();

}  // namespace ldg::fuzz

#define LDG_FUZZ_TARGET(target)                                                                  \
  static void target##_fuzz(const uint8_t* data, size_t size);                                   \
  [[maybe_unused]] static const int target##_registered =                                        \
      ::ldg::fuzz::register_fuzz_target(#target, target##_fuzz);                                 \
  static void target##_fuzz(const uint8_t* data, size_t size)
