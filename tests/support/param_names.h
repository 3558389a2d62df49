// Names for the cases of parameterized tests, so that every test has a short
// name that reads like the case and stays the same from build to build (the
// default would number the cases, and CTest would show the raw bytes of each
// case, pointers included).
//
//   INSTANTIATE_TEST_SUITE_P(Files, AutoloadLoads, ::testing::Values(...),
//                            test::named_by<&LoadCase::label>);
//     -> Files/AutoloadLoads.TheNamedSet/two_words
//   INSTANTIATE_TEST_SUITE_P(Keys, PickMoves, ::testing::Values(...),
//                            test::numbered_with<&PickCase::keys>);
//     -> Keys/PickMoves.SevenNames/03_Right_Right
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ldg::test {

// `text` as a test name: each run of characters other than ASCII letters and
// digits becomes one '_', none at either end, at most 40 characters.
std::string name_part(std::string_view text);

// The case's index (two digits at least, so the names sort in case order),
// then name_part(text) after a '_' when it is not empty. The index keeps
// names unique where two cases differ only in characters name_part drops.
std::string numbered_name(size_t index, std::string_view text);

// Generator: the case's own label, which must already be a valid, unique
// name (gtest refuses the suite otherwise).
template <auto Member>
struct NamedBy {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.*Member);
  }
};
template <auto Member>
inline constexpr NamedBy<Member> named_by{};

// Generator: the index and a text member of the case (its keys, its input).
template <auto Member>
struct NumberedWith {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return numbered_name(info.index, std::string_view(info.param.*Member));
  }
};
template <auto Member>
inline constexpr NumberedWith<Member> numbered_with{};

}  // namespace ldg::test
