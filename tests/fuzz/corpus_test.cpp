// Runs every fuzz target over its seed corpus (tests/fuzz/<name>/) and over
// a fixed set of mutations of each seed: every prefix length up to 64 bytes
// and then at eighths, each of the first 64 bytes and about 256 more spread
// over the rest flipped to 00 and FF, and the seed doubled. Under the sanitizer build this finds what a short fuzz
// run would, in a second; longer runs use the libFuzzer binaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace ldg::fuzz {
namespace {

std::vector<std::string> seeds_of(const std::string& name) {
  std::vector<std::string> seeds;
  const std::filesystem::path dir = std::filesystem::path(LEDGERLY_FUZZ_CORPUS) / name;
  if (!std::filesystem::is_directory(dir)) return seeds;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void run(const FuzzTarget& target, const std::string& bytes) {
  // A copy of exactly the input's size, so that a read past its end is
  // caught by the address sanitizer.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  target.run(input.empty() ? nullptr : input.data(), input.size());
}

TEST(FuzzCorpus, EveryTargetHasSeeds) {
  ASSERT_FALSE(fuzz_targets().empty());
  for (const FuzzTarget& target : fuzz_targets()) EXPECT_FALSE(seeds_of(target.name).empty()) << target.name;
}

TEST(FuzzCorpus, EveryTargetTakesItsSeedsAndTheirMutations) {
  for (const FuzzTarget& target : fuzz_targets()) {
    SCOPED_TRACE(target.name);
    run(target, "");
    for (const std::string& seed : seeds_of(target.name)) {
      run(target, seed);
      for (size_t cut = 0; cut < seed.size(); cut += cut < 64 ? 1 : std::max<size_t>(1, seed.size() / 8))
        run(target, seed.substr(0, cut));
      // Every one of the first 64 bytes, then bytes spread over the rest: an
      // input made of several files (file_set) has its later files' headers
      // and tables beyond the first 64 bytes, and they need damage too.
      const size_t stride = std::max<size_t>(1, seed.size() / 256);
      for (size_t i = 0; i < seed.size(); i += i < 64 ? 1 : stride) {
        for (const char value : {'\0', '\xFF'}) {
          std::string mutated = seed;
          mutated[i] = value;
          run(target, mutated);
        }
      }
      run(target, seed + seed);
    }
  }
}

}  // namespace
}  // namespace ldg::fuzz
