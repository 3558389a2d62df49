// Keys and the comparison routine: numbers read from field text, the search
// language of compare_key, the sounds-like code, and the order of index keys.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/headless.h"
#include "console/screen.h"
#include "core/program.h"
#include "index/index_file.h"
#include "index/index_bed.h"
#include "index/keys.h"
#include "shell/settings.h"
#include "support/script.h"

namespace ldg {
namespace {

// A field of exactly `size` bytes on the heap: the text, then NUL padding,
// nothing after it, so that a read past the field is caught by the
// address sanitizer.
class Field {
 public:
  Field(const std::string& text, int size) : bytes_(new char[static_cast<size_t>(size > 0 ? size : 1)]) {
    std::memset(bytes_.get(), 0, static_cast<size_t>(size > 0 ? size : 1));
    std::memcpy(bytes_.get(), text.data(), std::min(text.size(), static_cast<size_t>(size)));
  }
  const char* get() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
};

// A typed pattern held as a criteria field holds it: NUL-terminated when
// shorter than the field, without a NUL when it fills the field.
Field pattern_field(const std::string& text, int size) {
  return Field(text, std::max(size, static_cast<int>(text.size())));
}

const char* op_name(int op) {
  static const char* names[] = {"NE", "EQ", "GT", "GE", "LT", "LE"};
  return op == OP_NONE ? "none" : (op >= 0 && op <= 5 ? names[op] : "bad");
}

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ignore_ = settings().ignore_initial_spaces;
    saved_debug_ = program().debug_mode;
    settings().ignore_initial_spaces = false;
    program().debug_mode = false;
    fresh_console();
  }
  void TearDown() override {
    settings().ignore_initial_spaces = saved_ignore_;
    program().debug_mode = saved_debug_;
  }

  static bool text_compare(const std::string& value, const std::string& pattern, int op, int length,
                           char type = FIELD_TEXT) {
    const Field v(value, length);
    const Field p = pattern_field(pattern, length);
    return compare_key(v.get(), p.get(), op, length, type);
  }

 private:
  bool saved_ignore_ = false;
  bool saved_debug_ = false;
};

// ---------------------------------------------------------------- parse_number

TEST(ParseNumber, KeepsDigitsPointAndMinusOnly) {
  struct Case {
    std::string text;
    int length;
    double expected;
  };
  const std::string thirty_zeros(30, '0');
  const std::string twenty_nine_zeros(29, '0');
  const Case cases[] = {
      {"1,234.50", 8, 1234.5},
      {"$-5", 3, -5.0},
      {"12-34", 5, 12.0},
      {"abc", 3, 0.0},
      {"1.2.3", 5, 1.2},
      {"", 5, 0.0},
      {"   42  ", 7, 42.0},
      {"+7", 2, 7.0},
      {"1 000 000", 9, 1000000.0},
      {".5", 2, 0.5},
      {"-.25", 4, -0.25},
      {"--5", 3, 0.0},  // the second '-' ends the number before any digit
      {"-", 1, 0.0},
      {"7-", 2, 7.0},
      {"0.1", 3, 0.1},
      {"\x9c" "12.00", 6, 12.0},  // a currency sign of code page 437
      // The length bounds the text, and so does a NUL.
      {"12345", 3, 123.0},
      {std::string("12\0" "34", 5), 5, 12.0},
      // No more than 30 characters count, whatever the length.
      {twenty_nine_zeros + "7", 40, 7.0},
      {thirty_zeros + "7", 40, 0.0},
      {"123456789012345678901234567890123", 33, 123456789012345678901234567890.0},
  };
  for (const Case& c : cases) {
    const Field f(c.text, c.length);
    EXPECT_DOUBLE_EQ(parse_number(f.get(), c.length), c.expected) << '"' << c.text << "\" over " << c.length;
  }
}

TEST(ParseNumber, NothingToReadIsZero) {
  EXPECT_EQ(parse_number(nullptr, 10), 0.0);
  EXPECT_EQ(parse_number("12", 0), 0.0);
  EXPECT_EQ(parse_number("12", -3), 0.0);
  // "-0" is plain zero: no sign bit that a report could show as "-0".
  EXPECT_FALSE(std::signbit(parse_number("-0", 2)));
}

// Numeric keys stored in index files were made by reading the digits one
// step at a time in doubles (times 10 plus the digit, the divisor times 10):
// however the reading is done, it must give those same bits.
double stepwise_number(const std::string& text) {
  std::string kept;
  for (size_t i = 0; i < text.size() && i < 30 && text[i] != 0; ++i)
    if ((text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-') kept += text[i];
  size_t at = 0;
  double sign = 1.0;
  if (!kept.empty() && kept[0] == '-') {
    sign = -1.0;
    ++at;
  }
  double value = 0.0;
  while (at < kept.size() && kept[at] >= '0' && kept[at] <= '9') value = value * 10.0 + (kept[at++] - '0');
  double divisor = 1.0;
  if (at < kept.size() && kept[at] == '.') {
    ++at;
    while (at < kept.size() && kept[at] >= '0' && kept[at] <= '9') {
      value = value * 10.0 + (kept[at++] - '0');
      divisor *= 10.0;
    }
  }
  if (value == 0.0) return 0.0;
  return sign * value / divisor;
}

TEST(ParseNumber, GivesTheBitsOfTheStepwiseReading) {
  std::mt19937 random(1995);
  const std::string alphabet = "0123456789012345678901234567890123456789..--, $x";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 34);
  std::uniform_int_distribution<int> digits(1, 19);
  std::vector<std::string> texts = {"9999999999999999", "999999999999999", "0.000000000000001", "123456789012.345",
                                    "1234567890123.456", "-0.0000000000000000001", "4503599627370497.5"};
  for (int i = 0; i < 100000; ++i) {
    std::string t(static_cast<size_t>(length(random)), ' ');
    for (char& c : t) c = alphabet[pick(random)];
    texts.push_back(t);
    // Amounts as fields hold them: up to 19 digits with a point somewhere.
    std::string amount;
    const int n = digits(random);
    for (int k = 0; k < n; ++k) amount += static_cast<char>('0' + random() % 10);
    amount.insert(random() % amount.size(), random() % 2 == 0 ? "." : "");
    if (random() % 3 == 0) amount.insert(0, "-");
    texts.push_back(amount);
  }
  for (const std::string& t : texts) {
    const double expected = stepwise_number(t);
    const double got = parse_number(t.c_str(), static_cast<int>(t.size()));
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << '"' << t << '"';
  }
}

// ---------------------------------------------------------------- index keys

TEST(IndexKeys, TextKeyIsTheFieldStartWithABlankForAnEmptyField) {
  struct Case {
    std::string field;
    int field_size;
    int key_length;
    std::string expected;
  };
  const Case cases[] = {
      {"smithson", 8, 5, "smith"},
      {std::string("\0bc", 3), 3, 3, " bc"},   // empty first byte: a blank, then the rest
      {std::string(4, '\0'), 4, 4, std::string(" \0\0\0", 4)},
      {"ab", 2, 4, std::string("ab\0\0", 4)},  // a key longer than the field is NUL-padded
  };
  for (const Case& c : cases) {
    const Field f(c.field, c.field_size);
    std::vector<uint8_t> key(static_cast<size_t>(c.key_length), 0xEE);
    ASSERT_TRUE(make_index_key(reinterpret_cast<const uint8_t*>(f.get()), c.field_size, c.key_length,
                               FIELD_TEXT, key.data()));
    EXPECT_EQ(std::string(key.begin(), key.end()), c.expected);
  }
}

TEST(IndexKeys, NumericKeyIsALittleEndianDouble) {
  const Field f("1,000.5", 10);
  uint8_t key[8] = {};
  ASSERT_TRUE(make_index_key(reinterpret_cast<const uint8_t*>(f.get()), 10, 8, FIELD_NUMERIC, key));
  EXPECT_EQ(decode_number_key(key), 1000.5);

  encode_number_key(1.0, key);
  const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(key, one, 8), 0);
  encode_number_key(-2.5, key);
  EXPECT_EQ(decode_number_key(key), -2.5);
}

TEST(IndexKeys, RefusesWhatCannotBeAKey) {
  const Field f("12", 4);
  const auto* field = reinterpret_cast<const uint8_t*>(f.get());
  uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(make_index_key(field, 4, 4, FIELD_NUMERIC, key));     // numeric keys are 8 bytes
  EXPECT_FALSE(make_index_key(field, 4, 4, FIELD_CALCULATED, key));  // calculated fields are not indexed
  EXPECT_FALSE(make_index_key(field, 4, 0, FIELD_TEXT, key));
  EXPECT_FALSE(make_index_key(field, 0, 4, FIELD_TEXT, key));
  EXPECT_EQ(key[0], 1);  // untouched
}

// ---------------------------------------------------------------- compare_key: text

struct TextCase {
  const char* value;
  const char* pattern;
  int op;
  int length;
  bool expected;
};

void run_text_cases(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    const Field v(c.value, c.length);
    const Field p = pattern_field(c.pattern, c.length);
    EXPECT_EQ(compare_key(v.get(), p.get(), c.op, c.length, FIELD_TEXT), c.expected)
        << "value \"" << c.value << "\" " << op_name(c.op) << " \"" << c.pattern << "\" over " << c.length;
  }
}

TEST_F(KeysTest, PrefixMatchingAndExactLengthForEq) {
  run_text_cases({
      {"smith", "smith", OP_EQ, 10, true},
      {"SMITH", "smith", OP_EQ, 10, true},
      {"smith", "SMITH", OP_EQ, 10, true},
      {"smithson", "smith", OP_EQ, 10, false},  // EQ wants the whole value
      {"smithson", "smith", OP_GE, 10, true},   // the others take a prefix as equal
      {"smithson", "smith", OP_LE, 10, true},
      {"smithson", "smith", OP_NE, 10, false},
      {"smithson", "smith", OP_GT, 10, false},
      {"smithson", "smith", OP_LT, 10, false},
      {"smi", "smith", OP_EQ, 10, false},  // the value ends first: it is smaller
      {"smi", "smith", OP_LT, 10, true},
      {"smyth", "smith", OP_GT, 10, true},
      {"smyth", "smith", OP_NE, 10, true},
      {"jones", "smith", OP_LT, 10, true},
      {"jones", "smith", OP_LE, 10, true},
      {"jones", "smith", OP_GE, 10, false},
      // A value that fills its field has no byte after it to look at.
      {"abcde", "abcde", OP_EQ, 5, true},
      {"abcd", "abc", OP_EQ, 4, false},
      // A pattern is never read past the field's size.
      {"abc", "abcdef", OP_EQ, 3, true},
      // Trailing blanks are part of the value.
      {"abc  ", "abc", OP_EQ, 5, false},
      {"anything", "x", OP_NONE, 8, true},
  });
}

TEST_F(KeysTest, StarsAndQuestionMarks) {
  run_text_cases({
      // A trailing star: the rest matches anything.
      {"smith", "smi*", OP_EQ, 10, true},
      {"smile", "smi*", OP_EQ, 10, true},
      {"smi", "smi*", OP_EQ, 10, true},
      {"smaug", "smi*", OP_EQ, 10, false},
      {"smith", "smi*", OP_GT, 10, false},  // equal up to the star
      {"smith", "smi*", OP_GE, 10, true},
      // A leading star: the rest anywhere in the value, and every operator
      // but NE means EQ.
      {"smith", "*mit", OP_EQ, 10, true},
      {"mitten", "*mit", OP_EQ, 10, true},
      {"goldsmith", "*mit", OP_EQ, 10, true},
      {"amber", "*mit", OP_EQ, 10, false},
      {"smith", "*mit", OP_GT, 10, true},
      {"amber", "*mit", OP_LT, 10, false},
      {"smith", "*mit*", OP_EQ, 10, true},
      {"amber", "*mit*", OP_GE, 10, false},
      {"amber", "*mit", OP_NE, 10, true},
      {"smith", "*mit", OP_NE, 10, false},
      {"smith", "*th", OP_EQ, 5, true},   // right at the end of a full field
      {"smith", "*h*", OP_EQ, 5, true},   // a trailing star may sit past the last byte
      {"smith", "*SMITH", OP_EQ, 6, true},
      // The question mark: any character but the end of the value.
      {"smith", "s?ith", OP_EQ, 10, true},
      {"s\x82ith", "s?ith", OP_EQ, 10, true},
      {"s", "s?ith", OP_EQ, 10, false},
      {"s", "s?", OP_EQ, 10, false},
      {"sm", "s?", OP_EQ, 10, true},
      {"smith", "?????", OP_EQ, 5, true},
      {"smit", "?????", OP_EQ, 5, false},
  });
}

TEST_F(KeysTest, StarInAFieldOfItsOwnLength) {
  // "*mit" in a 4-byte field searches "mit" in the value's four bytes.
  run_text_cases({
      {"smit", "*mit", OP_EQ, 4, true},
      {"xmix", "*mit", OP_EQ, 4, false},
  });
}

TEST_F(KeysTest, StarAloneAndEmptyOperands) {
  for (int op = OP_NE; op <= OP_LE; ++op) {
    const bool only_empty = op == OP_NE;
    EXPECT_EQ(text_compare("smith", "*", op, 10), !only_empty) << op_name(op);
    EXPECT_EQ(text_compare("", "*", op, 10), true) << op_name(op);
  }
  run_text_cases({
      // An empty pattern: EQ only empty values, GT every value that is not.
      {"", "", OP_EQ, 10, true},
      {"abc", "", OP_EQ, 10, false},
      {"abc", "", OP_GT, 10, true},
      {"", "", OP_GT, 10, false},
      {"abc", "", OP_NE, 10, true},
      {"", "", OP_LE, 10, true},
      // An empty value is below every pattern that holds something.
      {"", "abc", OP_EQ, 10, false},
      {"", "abc", OP_LT, 10, true},
      {"", "abc", OP_GE, 10, false},
  });
}

TEST_F(KeysTest, CaseFoldingCoversOnlyPlainLetters) {
  run_text_cases({
      // Bytes outside a-z compare by their unsigned value.
      {"\x82", "\x90", OP_EQ, 4, false},  // small and capital e-acute stay apart
      {"\x82", "z", OP_GT, 4, true},      // above every plain letter
      {"{", "[", OP_EQ, 4, false},
      {"\xFF", "\xFE", OP_GT, 4, true},   // 0xFF is the highest byte, not an end mark
      {"\xFF", "\xFF", OP_EQ, 4, true},
      {"Muller", "m\x81ller", OP_LT, 8, true},
  });
}

TEST_F(KeysTest, IgnoreInitialSpacesSkipsLeadingBlanksOfBoth) {
  struct Case {
    const char* value;
    const char* pattern;
    int op;
    int length;
    bool when_off;
    bool when_on;
  };
  const Case cases[] = {
      {"  abc", "abc", OP_EQ, 10, false, true},
      {"abc", "  abc", OP_EQ, 10, false, true},
      {"  abc", "abc", OP_EQ, 5, false, true},    // the value fills the field
      {"  abc", "abd", OP_LT, 10, true, true},     // off: the blank is below 'a'
      {"  b", "a", OP_GT, 10, false, true},
      {"    ", "", OP_EQ, 4, false, true},         // all blanks count as empty
      {"   ", "*", OP_NE, 3, false, true},
      {"   ", "*", OP_EQ, 3, true, true},
      // Skipped blanks make the value shorter than the field; a longer
      // pattern still does not match it.
      {"  ab", "abc", OP_EQ, 4, false, false},
      {"  ab", "abc", OP_LT, 4, true, true},
      {"  ab", "*abc", OP_EQ, 4, false, false},
      {"  ab", "ab?", OP_EQ, 4, false, false},
      {"  ab", "ab*", OP_EQ, 4, false, true},
  };
  for (const Case& c : cases) {
    for (const bool on : {false, true}) {
      settings().ignore_initial_spaces = on;
      EXPECT_EQ(text_compare(c.value, c.pattern, c.op, c.length), on ? c.when_on : c.when_off)
          << "\"" << c.value << "\" " << op_name(c.op) << " \"" << c.pattern << "\" ignore " << on;
    }
  }
}

TEST_F(KeysTest, BadOperatorIsFalseAndReportedInDebugMode) {
  struct Case {
    char type;
    const char* pattern;
    int code;
  };
  const Case cases[] = {
      {FIELD_TEXT, "abc", 55},
      {FIELD_TEXT, "*", 55},
      {FIELD_TEXT, "@abc", 55},
      {FIELD_NUMERIC, "5", 42},
      {FIELD_CALCULATED, "*", 42},
  };
  for (const Case& c : cases) {
    for (const int op : {6, 7, -2}) {
      program().debug_mode = false;
      EXPECT_FALSE(text_compare("abc", c.pattern, op, 8, c.type)) << c.pattern << " op " << op;
      EXPECT_EQ(screen_text(15), std::string(40, ' '));  // blank message: hidden
    }
    program().debug_mode = true;
    use_script("<Space>");
    EXPECT_FALSE(text_compare("abc", c.pattern, 6, 8, c.type));
    const std::string line = "ERROR [ :" + std::to_string(program().menu_state) + "-" + std::to_string(c.code) + "]:";
    EXPECT_EQ(screen_text(15), line + std::string(40 - line.size(), ' ')) << c.pattern;
    fresh_console();
  }
}

TEST_F(KeysTest, NullOperandsCompareAsNothing) {
  EXPECT_FALSE(compare_key(nullptr, "abc", OP_EQ, 5, FIELD_TEXT));
  EXPECT_FALSE(compare_key("abc", nullptr, OP_EQ, 3, FIELD_TEXT));
  EXPECT_TRUE(compare_key(nullptr, nullptr, OP_NONE, 3, FIELD_TEXT));
}

// ---------------------------------------------------------------- compare_key: sound

TEST_F(KeysTest, SoundsLikePatternsIgnoreTheOperator) {
  run_text_cases({
      {"Smith", "@Smyth", OP_EQ, 10, true},
      {"smith", "@SMYTH", OP_NE, 10, true},
      {"Smith", "@Smyth", OP_GT, 10, true},
      {"Smith", "@Smyth", OP_LT, 10, true},
      {"Jones", "@Smyth", OP_EQ, 10, false},
      {"Jones", "@Smyth", OP_NE, 10, false},
      {"Rupert", "@Robert", OP_EQ, 10, true},
      // The pattern's length bounds both: "@Sm" asks for a value that begins
      // with a sound like "Sm".
      {"Smith", "@Sm", OP_EQ, 10, true},
      {"Sanders", "@Sm", OP_EQ, 10, false},
      // A field shorter than the pattern bounds both as well.
      {"Rupe", "@Robert", OP_EQ, 4, true},
      {"anything", "@", OP_EQ, 8, true},
  });
}

TEST(SoundsLikeCode, Examples) {
  struct Case {
    std::string text;
    int length;
    const char* code;
  };
  const Case cases[] = {
      {"Smith", 5, "253"},
      {"Smyth", 5, "253"},
      {"smith", 5, "253"},
      {"Robert", 6, "61"},
      {"Rupert", 6, "61"},
      {"Lee", 3, "40"},
      {"abc", 3, "0120"},
      {"", 0, "0000"},
      {"", 8, "0000"},
      {"Whitney", 7, "035"},          // W and H use up nothing
      {"Mc Hugh", 7, "520"},          // nor does a blank
      {"Lloyd", 5, "43"},             // a repeat is dropped one step late,
      {"Llr", 3, "4460"},             // so in the second place it stays when a coded letter follows
      {"Smith", 1, "2000"},           // the length bounds the text
      {std::string("Sm\0th", 5), 5, "2500"},  // and so does a NUL
      {"\x82" "bc", 3, "0120"},       // bytes above 0x7F are "other characters"
      {"1234", 4, "0"},               // digits hold only the first place: codes can be short
  };
  for (const Case& c : cases) {
    const Field f(c.text, std::max(c.length, 1));
    char code[5] = {'x', 'x', 'x', 'x', 'x'};
    sounds_like_code(f.get(), c.length, code);
    EXPECT_STREQ(code, c.code) << '"' << c.text << "\" over " << c.length;
  }
}

// ---------------------------------------------------------------- compare_key: numbers

TEST_F(KeysTest, NumericFieldsCompareTheirNumbers) {
  struct Case {
    const char* value;
    const char* pattern;
    int op;
    bool expected;
  };
  const Case cases[] = {
      {"1,000", "1000", OP_EQ, true},
      {"12abc", "12", OP_EQ, true},
      {"5", "10", OP_GT, false},  // not as text, where "5" is above "10"
      {"5", "10", OP_LT, true},
      {"-3", "2", OP_LT, true},
      {"2.50", "2.5", OP_EQ, true},
      {"2.50", "2.5", OP_NE, false},
      {"7", "7", OP_GE, true},
      {"7", "7", OP_LE, true},
      {"7", "7", OP_GT, false},
      {"", "0", OP_EQ, true},  // an empty field reads as 0
      {"smith", "*", OP_EQ, true},
      {"smith", "*", OP_LT, true},
      {"12", "*", OP_NE, false},
      {"", "*", OP_NE, true},
      {"12", "*5", OP_EQ, false},  // only a star alone is special
  };
  for (const char type : {FIELD_NUMERIC, FIELD_CALCULATED}) {
    for (const Case& c : cases) {
      EXPECT_EQ(text_compare(c.value, c.pattern, c.op, 8, type), c.expected)
          << type << " \"" << c.value << "\" " << op_name(c.op) << " \"" << c.pattern << '"';
    }
  }
  // A number filling the field is read over the field only.
  EXPECT_TRUE(text_compare("12345", "123", OP_EQ, 3, FIELD_NUMERIC));
}

TEST_F(KeysTest, NumericKeysModeComparesStoredDoubles) {
  auto key = [](double d) {
    std::vector<uint8_t> k(8);
    encode_number_key(d, k.data());
    return k;
  };
  auto cmp = [](const std::vector<uint8_t>& v, const std::vector<uint8_t>& p, int op, int length = 8) {
    return compare_key(reinterpret_cast<const char*>(v.data()), reinterpret_cast<const char*>(p.data()), op,
                       length, FIELD_NUMERIC, true);
  };
  EXPECT_TRUE(cmp(key(1000), key(1000), OP_EQ));
  EXPECT_TRUE(cmp(key(-1.5), key(2), OP_LT));
  EXPECT_TRUE(cmp(key(1e10), key(2), OP_GT));
  EXPECT_FALSE(cmp(key(3), key(3), OP_NE));
  EXPECT_TRUE(cmp(key(3), key(3), OP_LE));

  // A double whose bytes read as "*" and a NUL is a number like any other.
  std::vector<uint8_t> starry = key(1.0);
  starry[0] = '*';
  starry[1] = 0;
  EXPECT_FALSE(cmp(key(5), starry, OP_EQ));
  EXPECT_TRUE(cmp(key(5), starry, OP_GT));
  EXPECT_TRUE(cmp(starry, starry, OP_EQ));

  // Outside the mode the same bytes are text to be parsed: 1000 is not
  // "\0\0\0\0\0\x40\x8F\x40" read as a number.
  EXPECT_FALSE(compare_key(reinterpret_cast<const char*>(key(1000).data()),
                           "1000", OP_EQ, 8, FIELD_NUMERIC, false));

  // A key shorter than a double cannot be compared.
  EXPECT_FALSE(cmp(key(3), key(3), OP_EQ, 4));
}

// ---------------------------------------------------------------- compare_sort_keys

TEST(CompareSortKeys, TextKeysFoldLettersAndStopAtTheKeyLengthOrABothNul) {
  struct Case {
    std::string a;
    std::string b;
    int key_length;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 3, 0},
      {"abd", "abc", 3, 1},
      {"Abc", "abd", 3, -1},
      {"ab", "abc", 3, -1},
      {std::string("ab\0x", 4), std::string("ab\0y", 4), 4, 0},
      {"abcX", "abcY", 3, 0},
      {" b", "a ", 2, -1},      // leading blanks always count
      {"\x82", "Z", 1, 1},      // above the letters
      {"{", "[", 1, 1},
      {"\xFF", "\xFE", 1, 1},
      {"z", "\xFF", 1, -1},
  };
  for (const bool ignore : {false, true}) {
    settings().ignore_initial_spaces = ignore;
    for (const Case& c : cases) {
      const int r = compare_sort_keys(reinterpret_cast<const uint8_t*>(c.a.data()),
                                      reinterpret_cast<const uint8_t*>(c.b.data()), c.key_length, FIELD_TEXT);
      EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << "\" ignore " << ignore;
    }
  }
  settings().ignore_initial_spaces = false;
}

TEST(CompareSortKeys, NumericKeysCompareTheirDoubles) {
  struct Case {
    double a;
    double b;
    int expected;
  };
  const Case cases[] = {{1.5, -2, 1}, {-2, 1.5, -1}, {3, 3, 0}, {0.1, 0.2, -1}, {1e300, -1e300, 1}};
  for (const Case& c : cases) {
    uint8_t a[10] = {};
    uint8_t b[10] = {};
    encode_number_key(c.a, a);
    encode_number_key(c.b, b);
    a[8] = 1;  // the record numbers play no part
    b[8] = 2;
    EXPECT_EQ(compare_sort_keys(a, b, 8, FIELD_NUMERIC), c.expected) << c.a << " vs " << c.b;
  }
}

// The two-argument form and the sort comparator take key length and type
// from the active index.
class ActiveIndexOrderTest : public test::IndexTest {};

TEST_F(ActiveIndexOrderTest, KeyFormComesFromTheActiveIndex) {
  // A text index on NAME with 3-byte keys: bytes after the key length do
  // not count, and letters fold.
  write_index(test::empty_index_bytes(test::NAME_FIELD, 3, 10));
  ASSERT_TRUE(open_index());
  const uint8_t smith[] = {'s', 'm', 'i', 't', 'h', 1, 0};
  const uint8_t smile[] = {'S', 'M', 'I', 'l', 'e', 2, 0};
  const uint8_t smz[] = {'s', 'm', 'z', 0, 0, 3, 0};
  EXPECT_EQ(compare_sort_keys(smith, smile), 0);
  EXPECT_LT(compare_sort_keys(smith, smz), 0);
  const SortComparator text_order = index_entry_comparator();
  EXPECT_EQ(text_order(smile, smith), 0);
  EXPECT_GT(text_order(smz, smile), 0);

  // A numeric index on AMOUNT: the keys are doubles, not bytes.
  write_index(test::empty_index_bytes(test::AMOUNT_FIELD, 8, 10));
  ASSERT_TRUE(open_index());
  uint8_t one_half[10] = {};
  uint8_t two[10] = {};
  uint8_t minus_one[10] = {};
  encode_number_key(1.5, one_half);  // ... F8 3F: above 2.0 as bytes
  encode_number_key(2, two);         // ... 00 40
  encode_number_key(-1, minus_one);  // ... F0 BF: above both as bytes
  EXPECT_LT(compare_sort_keys(one_half, two), 0);
  EXPECT_LT(compare_sort_keys(minus_one, one_half), 0);
  EXPECT_GT(index_entry_comparator()(two, minus_one), 0);
  EXPECT_EQ(index_entry_comparator()(two, two), 0);
}

// The sort that builds an index and compare_key that later inserts into it
// and searches it must see one order, or the index search skips the block
// that holds a key.
TEST_F(KeysTest, SortOrderAgreesWithCompareKeyForLiteralKeys) {
  const char alphabet[] = "abcxyzABCXYZ {}[]_09\x81\x82\x90\x9a\xe1\xfe\xff";
  const size_t letters = sizeof alphabet - 1;
  std::mt19937 random(12345);
  const int key_length = 4;
  for (int round = 0; round < 4000; ++round) {
    char a[key_length];
    char b[key_length];
    for (int i = 0; i < key_length; ++i) {
      a[i] = alphabet[random() % letters];
      b[i] = alphabet[random() % letters];
      if (round % 3 == 0) b[i] = a[i] == 'a' ? 'A' : a[i];  // many equal keys
    }
    const int order = compare_sort_keys(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b),
                                        key_length, FIELD_TEXT);
    const std::string shown = std::string(a, key_length) + "\" vs \"" + std::string(b, key_length);
    EXPECT_EQ(compare_key(a, b, OP_EQ, key_length, FIELD_TEXT), order == 0) << shown;
    EXPECT_EQ(compare_key(a, b, OP_GT, key_length, FIELD_TEXT), order > 0) << shown;
    EXPECT_EQ(compare_key(a, b, OP_LT, key_length, FIELD_TEXT), order < 0) << shown;
  }
}

}  // namespace
}  // namespace ldg
