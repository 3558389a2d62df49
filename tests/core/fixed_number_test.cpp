// The fixed-notation formatter must print exactly what "%.*f" prints: the
// reports' stored expectations were made with printf, and a total that
// differs in its last digit would be a different report.
#include "core/fixed_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace ldg {
namespace {

struct Printed {
  int length;
  std::string text;
};

Printed ours(double value, int decimals, size_t capacity = 400) {
  std::string buffer(capacity + 1, '#');
  const int length = format_fixed(value, decimals, buffer.data(), capacity);
  return {length, buffer.substr(0, buffer.find('\0'))};
}

Printed printf_of(double value, int decimals, size_t capacity = 400) {
  std::string buffer(capacity + 1, '#');
  const int length = std::snprintf(buffer.data(), capacity, "%.*f", decimals, value);
  return {length, buffer.substr(0, buffer.find('\0'))};
}

void expect_as_printf(double value, int decimals, size_t capacity = 400) {
  const Printed a = ours(value, decimals, capacity);
  const Printed b = printf_of(value, decimals, capacity);
  EXPECT_EQ(a.text, b.text) << "value " << std::hexfloat << value << ", decimals " << decimals;
  EXPECT_EQ(a.length, b.length) << "value " << std::hexfloat << value << ", decimals " << decimals;
}

TEST(FixedNumber, PrintsWhatPrintfPrints) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {0, 2, "0.00"},
      {-0.0, 2, "-0.00"},            // printf keeps the sign of a negative zero
      {-0.004, 2, "-0.00"},          // and of a negative value that rounds to zero
      {0.125, 2, "0.12"},            // an exact half goes to the even digit
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {1.005, 2, "1.00"},            // 1.005 is a little less than that in binary
      {1.015, 2, "1.01"},
      {20473.66, 2, "20473.66"},
      {-3291.55 * 2, 2, "-6583.10"},
      {9999999.995, 2, "9999999.99"},
      {12345678.125, 2, "12345678.12"},
      {1e15 + 0.3, 2, "1000000000000000.25"},
      {123.456, 0, "123"},
      {123.456, 6, "123.456000"},
      {123.456, -1, "123.456000"},   // a negative precision is the default 6
      {0.1, 9, "0.100000000"},
      {1e22, 1, "10000000000000000000000.0"},
      {5e-324, 3, "0.000"},
      {std::numeric_limits<double>::infinity(), 2, "inf"},
      {-std::numeric_limits<double>::infinity(), 2, "-inf"},
      {std::nan(""), 2, "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ours(c.value, c.decimals).text, c.expected);
    expect_as_printf(c.value, c.decimals);
  }
  // Around the largest values whose scaled digits fit 64 bits, on both sides,
  // and halves where the spacing of doubles is a half.
  for (int d = 0; d <= 10; ++d) {
    const double edge = 5e17 / std::pow(10.0, d);
    for (double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300), edge * 0.999999, edge * 1.000001,
                     4503599627370495.5, 2251799813685247.75, 9007199254740993.0, 0.5e-9, 1.5e-9, 2.5e-9})
      for (double sign : {1.0, -1.0}) expect_as_printf(sign * v, d);
  }
  // The largest double has 309 digits before the point.
  expect_as_printf(std::numeric_limits<double>::max(), 9);
  expect_as_printf(-std::numeric_limits<double>::max(), 0);
}

// A buffer too small for the text: cut as snprintf cuts it, with the length
// the whole text would have had (the callers print "*" for a total that
// does not fit by looking at it).
TEST(FixedNumber, ATextThatDoesNotFitIsCutAsSnprintfCutsIt) {
  for (size_t capacity : {1u, 2u, 5u, 8u, 9u, 10u, 40u})
    for (double value : {1234567.891, -0.5, 1e300, -98765.4321}) {
      SCOPED_TRACE(capacity);
      expect_as_printf(value, 2, capacity);
    }
  EXPECT_EQ(format_fixed(1.5, 1, nullptr, 0), 3) << "only the length is asked for";
}

// Random sweeps over the values reports meet: amounts in cents around every
// magnitude up to 1e7 and beyond, their doubles and products, exact halves
// at the rounding digit, and any bit pattern at all.
TEST(FixedNumber, RandomValuesPrintAsPrintfPrintsThem) {
  std::mt19937_64 random(20260624);
  std::uniform_int_distribution<int64_t> cents(-2'000'000'000'00LL, 2'000'000'000'00LL);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_int_distribution<int> scale(-12, 18);
  for (int i = 0; i < 200000; ++i) {
    const double amount = static_cast<double>(cents(random)) / 100.0;
    expect_as_printf(amount, 2);
    expect_as_printf(amount * 2, 2);
    expect_as_printf(amount * 1.07, decimals(random));
    // An exact half at the last printed digit: k + 0.5 units of it.
    const int d = decimals(random) % 4;
    const double half = (static_cast<double>(cents(random) / 1000) + 0.5) / std::pow(10.0, d);
    expect_as_printf(half, d);
    expect_as_printf(std::ldexp(static_cast<double>(random() >> 11), scale(random) * 4), decimals(random));
    const double any = std::bit_cast<double>(random());
    expect_as_printf(any, decimals(random));
    if (::testing::Test::HasFailure()) break;
  }
}

// Formulas read their numbers (and carry groups' results) as text: the
// shortcut must give strtod's double, bit for bit, and leave it every text
// it does not read the same way.
TEST(FixedNumber, ReadsTextsAsStrtodDoes) {
  auto expect_as_strtod = [](const std::string& text) {
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::bit_cast<uint64_t>(read_fixed(text)), std::bit_cast<uint64_t>(expected)) << '"' << text << '"';
  };
  for (const char* text : {"", "0", "-0", "2", "1.2.3", ".", "-", "-.", ".5", "5.", "007", "0.1", "0.3",
                           "123456789012345", "1234567890123456", "9007199254740993", "0.000000000000001",
                           "-123.456000000", "1e5", "1E5", "0x1A", " 5", "+5", "inf", "nan", "5x", "12-3",
                           "99999999999999.9", "1.7976931348623157e308", "4.9e-324"})
    expect_as_strtod(text);
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int> length(1, 18);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int n = length(random);
    for (int k = 0; k < n; ++k) text += static_cast<char>('0' + random() % 10);
    if (random() % 5 != 0) text.insert(text.size() - random() % (static_cast<size_t>(n) + 1), ".");
    expect_as_strtod(text);
    // What formulas carry between groups: results with 9 decimals.
    char printed[64];
    format_fixed(static_cast<double>(static_cast<int64_t>(random() % 2000000000000)) / 1e4 - 1e8, 9, printed,
                 sizeof printed);
    expect_as_strtod(printed);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace ldg
