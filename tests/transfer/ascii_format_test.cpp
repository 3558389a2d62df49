// The ".asc" data format: one record written as text, one item read back,
// and the round trip between the two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/ascii_format.h"

namespace ldg {
namespace {

using namespace std::string_literals;

// The order is field break, delimiter, record break. A 0 means there is none, and lf_only = 1
// makes exported line ends a bare LF instead of CR LF.
BreakChars chars_of(uint8_t fb, uint8_t delim, uint8_t rb, uint16_t lf_only = 0) {
  return BreakChars{fb, delim, rb, lf_only};
}

// A record: the status word, then each field exactly its length, NUL-padded.
struct Layout {
  std::vector<TransferField> fields;
  // Starts behind the two bytes of the status word, so the first field lands at offset 2.
  size_t size = 2;

  // Numbers the fields from 1 and places each at the current end of the record: lengths 10, 8 and
  // 6 give offsets 2, 12 and 20 and a record size of 26.
  void add(char type, int length) {
    fields.push_back({static_cast<int>(fields.size()) + 1, type, static_cast<int>(size), length});
    size += static_cast<size_t>(length);
  }
  // A text longer than its field is cut so that it cannot run into the next one, and texts without
  // a field are ignored. The status word stays 0.
  std::vector<uint8_t> record(const std::vector<std::string>& texts) const {
    std::vector<uint8_t> r(size, 0);
    for (size_t i = 0; i < texts.size() && i < fields.size(); ++i)
      for (size_t k = 0; k < texts[i].size() && k < static_cast<size_t>(fields[i].length); ++k)
        r[static_cast<size_t>(fields[i].offset) + k] = static_cast<uint8_t>(texts[i][k]);
    return r;
  }
  // Exports a whole record the way a caller does: each field in turn, with a flag that tells
  // whether another follows, then the record break.
  std::string line(const BreakChars& chars, const std::vector<std::string>& texts) const {
    const std::vector<uint8_t> r = record(texts);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) format_field(chars, fields[i], r.data(), r.size(), i + 1 < fields.size(), out);
    format_record_break(chars, out);
    return out;
  }
};

// The three types are treated differently on export: 'A' is put in delimiters, 'N' is reduced to
// digits, point and minus, and 'C' is written as it stands. The data is 24 bytes long, which the
// fixed-length cases rely on.
Layout name_amount_calc() {
  Layout l;
  l.add('A', 10);
  l.add('N', 8);
  l.add('C', 6);
  return l;
}

struct ExportCase {
  const char* what;
  BreakChars chars;
  std::vector<std::string> texts;
  // A std::string, because fixed-length output contains NULs; the literals need the s suffix to
  // keep what follows the first one.
  std::string expected;
};

TEST(FormatRecord, WritesEachBreakCharacterForm) {
  const Layout l = name_amount_calc();
  const BreakChars defaults{};
  // The last field gets its field break too, so a default line ends in a comma before CR LF. With
  // LF as field break, a field that has a successor ends in CR LF and the last one in a bare LF.
  // Padding to the field length appears only when there is neither a field break nor a delimiter:
  // "  12.5" in 8 bytes becomes "12.5" and four NULs.
  const std::vector<ExportCase> cases = {
      {"defaults", defaults, {"Smith", "  12.50", " 3.00"}, "\"Smith\",12.50, 3.00,\r\n"},
      {"empty text field", defaults, {"", "1", "2"}, "\"\",1,2,\r\n"},
      {"numbers lose all but digits, point and minus", defaults, {"a", "-1,234.5", "x"}, "\"a\",-1234.5,x,\r\n"},
      {"trailing blanks are kept", defaults, {"ab  ", "", ""}, "\"ab  \",,,\r\n"},
      {"delimiter inside text is doubled", defaults, {"say \"hi\"", "", ""}, "\"say \"\"hi\"\"\",,,\r\n"},
      {"lf only", chars_of(',', '"', LF, 1), {"a", "1", "2"}, "\"a\",1,2,\n"},
      {"line breaks between fields", chars_of(LF, '"', LF), {"a", "1", "2"}, "\"a\"\r\n1\r\n2\n\r\n"},
      {"line breaks lf only", chars_of(LF, '"', LF, 1), {"a", "1", "2"}, "\"a\"\n1\n2\n\n"},
      {"no delimiter", chars_of(TAB, 0, LF), {"a,b", "1", "2"}, "a,b\t1\t2\t\r\n"},
      {"fixed length", chars_of(0, 0, 0), {"Smith", "  12.5", "3"}, "Smith\0\0\0\0\0"s "12.5\0\0\0\0"s "3\0\0\0\0\0"s},
      {"fixed length with record break", chars_of(0, 0, '#'), {"", "", ""}, std::string(24, '\0') + "#"},
      {"full field has no padding", chars_of(0, 0, 0), {"0123456789", "12345678", "abcdef"},
       "0123456789" "12345678" "abcdef"},
      {"delimiter without field break writes no padding", chars_of(0, '\'', LF), {"ab", "1", ""}, "'ab'1\r\n"},
  };
  for (const ExportCase& c : cases) EXPECT_EQ(l.line(c.chars, c.texts), c.expected) << c.what;
}

TEST(FormatRecord, FieldReachingPastTheRecordIsCut) {
  const std::vector<uint8_t> record = {0, 0, 'a', 'b'};
  std::string out;
  // The field claims 40 bytes from offset 2 of a 4-byte record, so just the two bytes that exist
  // are written.
  format_field(BreakChars{}, TransferField{1, 'A', 2, 40}, record.data(), record.size(), false, out);
  EXPECT_EQ(out, "\"ab\",");
  out.clear();
  // Offset 9 lies beyond the record altogether; the item is empty but keeps its delimiters and
  // field break, so later items stay in place.
  format_field(BreakChars{}, TransferField{1, 'A', 9, 4}, record.data(), record.size(), false, out);
  EXPECT_EQ(out, "\"\",");
}

// One item read from the start of a text.
struct ItemCase {
  const char* what;
  BreakChars chars;
  char type;
  int length;
  std::string text;
  // ITEM_DONE, ITEM_BAD, ITEM_END_OF_FILE, or the record break character itself when that ended
  // the item.
  int result;
  std::string stored;   // the destination's first `length` bytes
  std::string rest;     // what the next reads see
};

// Empties the source, so nothing more can be read from it afterwards. The byte is held as an int
// because a negative value marks the end.
std::string rest_of(ByteSource& in) {
  std::string s;
  for (int c = in.get(); c >= 0; c = in.get()) s.push_back(static_cast<char>(c));
  return s;
}

void check_items(const std::vector<ItemCase>& cases, bool merging = false) {
  for (const ItemCase& c : cases) {
    MemorySource in(c.text);
    // Four guard bytes of EEh behind the field show up a write past its length. The field itself
    // is zeroed next, so bytes the reader does not store compare as NUL padding.
    std::vector<uint8_t> dest(static_cast<size_t>(c.length) + 4, 0xEE);
    std::fill(dest.begin(), dest.begin() + c.length, 0);
    const int result = read_data_item(in, c.chars, TransferField{1, c.type, 0, c.length}, dest.data(), merging);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(std::string(dest.begin(), dest.begin() + c.length), c.stored) << c.what;
    EXPECT_EQ(std::string(dest.begin() + c.length, dest.end()), "\xEE\xEE\xEE\xEE") << c.what << ": wrote past the field";
    EXPECT_EQ(rest_of(in), c.rest) << c.what;
  }
}

// The text must not be longer than the length: the subtraction is unsigned and would wrap to a
// huge count.
std::string padded(const std::string& s, int length) { return s + std::string(static_cast<size_t>(length) - s.size(), '\0'); }

TEST(ReadDataItem, DelimitedForm) {
  const BreakChars d{};
  // Field and record break are the same character, so the end of an item cannot be told from the
  // end of a record and the result is ITEM_DONE.
  const BreakChars lf_fields = chars_of(LF, '"', LF);
  // Without a delimiter, quote characters are plain data, but a NUL at the start still opens and
  // closes a quoted item.
  const BreakChars no_delim = chars_of(',', 0, LF);
  // With a record break other than LF, a CR has no special meaning and is stored.
  const BreakChars semi = chars_of(';', '\'', '#');
  // The rest column matters as much as the stored text: it proves that an item takes its own break
  // and nothing beyond it, even when the text was cut at the field length. Bytes before an opening
  // delimiter are dropped for type 'A' but kept for 'N', so xy"ab" stores ab while a blank before
  // "12" stays. A record break ends an item even inside quotes, so an unclosed quote costs one
  // line and not the rest of the file.
  const std::vector<ItemCase> cases = {
      {"quoted text", d, 'A', 8, "\"abc\",x", ITEM_DONE, padded("abc", 8), "x"},
      {"quoted text ends the line", d, 'A', 8, "\"abc\"\nx", LF, padded("abc", 8), "x"},
      {"quoted text then CR LF", d, 'A', 8, "\"abc\"\r\nx", LF, padded("abc", 8), "x"},
      {"quoted text then lone CR", d, 'A', 8, "\"abc\"\rx", ITEM_DONE, padded("abc", 8), "x"},
      {"quoted text at end of file", d, 'A', 8, "\"abc\"", ITEM_END_OF_FILE, padded("abc", 8), ""},
      {"field break inside quotes is data", d, 'A', 8, "\"a,b\",", ITEM_DONE, padded("a,b", 8), ""},
      {"CR inside quotes is data", d, 'A', 8, "\"a\rb\",", ITEM_DONE, padded("a\rb", 8), ""},
      {"record break inside quotes ends the item", d, 'A', 8, "\"ab\ncd\",", LF, padded("ab", 8), "cd\","},
      {"end of file inside quotes", d, 'A', 8, "\"ab", ITEM_END_OF_FILE, padded("ab", 8), ""},
      {"doubled delimiter is one", d, 'A', 8, "\"a\"\"b\",", ITEM_DONE, padded("a\"b", 8), ""},
      {"only a doubled delimiter", d, 'A', 8, "\"\"\"\"\n", LF, padded("\"", 8), ""},
      {"empty quoted item", d, 'A', 8, "\"\",x", ITEM_DONE, padded("", 8), "x"},
      {"byte after closing delimiter is bad", d, 'A', 8, "\"ab\"c,", ITEM_BAD, padded("ab", 8), "c,"},
      {"blank after closing delimiter is bad", d, 'A', 8, "\"ab\" ,", ITEM_BAD, padded("ab", 8), " ,"},
      {"blanks before the quotes are dropped", d, 'A', 8, "  \"ab\",", ITEM_DONE, padded("ab", 8), ""},
      {"unquoted text is kept", d, 'A', 8, "abc,x", ITEM_DONE, padded("abc", 8), "x"},
      {"unquoted text with blanks", d, 'A', 8, " a b ,", ITEM_DONE, padded(" a b ", 8), ""},
      {"bytes before quotes in text dropped", d, 'A', 8, "xy\"ab\",", ITEM_DONE, padded("ab", 8), ""},
      {"unquoted numeric", d, 'N', 6, "12.5,", ITEM_DONE, padded("12.5", 6), ""},
      {"numeric keeps bytes before quotes", d, 'N', 6, " \"12\",", ITEM_DONE, padded(" 12", 6), ""},
      {"CR LF after unquoted item ends the line", d, 'N', 6, "12\r\nx", LF, padded("12", 6), "x"},
      {"CR LF after unquoted text ends the line", d, 'A', 6, "ab\r\nx", LF, padded("ab", 6), "x"},
      {"lone CR outside quotes is data", d, 'N', 6, "1\r2,", ITEM_DONE, padded("1\r2", 6), ""},
      {"empty item", d, 'N', 4, ",x", ITEM_DONE, padded("", 4), "x"},
      {"empty line", d, 'N', 4, "\nx", LF, padded("", 4), "x"},
      {"empty file", d, 'A', 4, "", ITEM_END_OF_FILE, padded("", 4), ""},
      {"longer text is cut at the field length", d, 'A', 3, "\"abcdef\",x", ITEM_DONE, "abc", "x"},
      {"long unquoted text is cut", d, 'A', 3, "abcdef\n", LF, "abc", ""},
      {"no delimiter: NUL opens quotes", no_delim, 'A', 6, "\0a,b\0,"s, ITEM_DONE, padded("a,b", 6), ""},
      {"no delimiter: bytes are data", no_delim, 'A', 6, "a b,", ITEM_DONE, padded("a b", 6), ""},
      {"no delimiter: CR LF ends the line", no_delim, 'A', 6, "ab\r\n", LF, padded("ab", 6), ""},
      {"line breaks as field breaks", lf_fields, 'A', 6, "\"ab\"\r\n1", ITEM_DONE, padded("ab", 6), "1"},
      {"line-break fields drop CR", lf_fields, 'N', 6, "12\r\n3", ITEM_DONE, padded("12", 6), "3"},
      {"other characters", semi, 'A', 6, "'a;b''';c", ITEM_DONE, padded("a;b'", 6), "c"},
      {"other record break", semi, 'A', 6, "x'ab'#y", '#', padded("ab", 6), "y"},
      {"other record break: CR is data", semi, 'N', 6, "1\r#", '#', padded("1\r", 6), ""},
      {"binary bytes unquoted", d, 'A', 4, "\x01\xff\x7f\x80\x90,", ITEM_DONE, "\x01\xff\x7f\x80", ""},
  };
  check_items(cases);
}

TEST(ReadDataItem, BadSequenceNamesTheBytes) {
  MemorySource in("\"ab\"x");
  uint8_t dest[4] = {};
  ItemFault fault;
  EXPECT_EQ(read_data_item(in, BreakChars{}, TransferField{1, 'A', 0, 4}, dest, false, &fault), ITEM_BAD);
  // Tells this fault from the one where text follows a NUL; here the bad pair is the closing
  // delimiter and the byte after it.
  EXPECT_FALSE(fault.after_nul);
  EXPECT_EQ(fault.delimiter, '"');
  EXPECT_EQ(fault.byte, 'x');
}

// A field's text ends at its first NUL, so text after a NUL inside an item
// would be stored out of sight. As in the fixed-length form, a NUL may only
// be followed by NULs, wherever the item's bytes come from.
TEST(ReadDataItem, DelimitedTextAfterANulIsBad) {
  const BreakChars d{};
  // The offending byte has been consumed when ITEM_BAD comes back, so the rest starts behind it.
  // Just the bytes that would be stored count: with length 2, the c and d after the NUL are cut
  // off anyway and the item is fine. The numeric text is split after \0 because \02 would be read
  // as a single octal escape.
  const std::vector<ItemCase> cases = {
      {"quoted", d, 'A', 6, "\"a\0b\",x"s, ITEM_BAD, padded("a", 6), "\",x"},
      {"unquoted", d, 'A', 6, "a\0b,x"s, ITEM_BAD, padded("a", 6), ",x"},
      {"numeric", d, 'N', 6, "1\0" "2,x"s, ITEM_BAD, padded("1", 6), ",x"},
      {"a doubled delimiter after it", d, 'A', 6, "\"a\0\"\"\","s, ITEM_BAD, padded("a", 6), "\","},
      {"NULs at the end are padding", d, 'A', 6, "\"ab\0\0\",x"s, ITEM_DONE, padded("ab", 6), "x"},
      {"NUL before the quotes is dropped with them", d, 'A', 6, " \0\"ab\",x"s, ITEM_DONE, padded("ab", 6), "x"},
      {"past the field length nothing is hidden", d, 'A', 2, "\"ab\0cd\",x"s, ITEM_DONE, "ab", "x"},
  };
  check_items(cases);

  const std::string bad = "\"a\0b\","s;  // a MemorySource only views its bytes
  MemorySource in(bad);
  uint8_t dest[4] = {};
  ItemFault fault;
  EXPECT_EQ(read_data_item(in, d, TransferField{1, 'A', 0, 4}, dest, false, &fault), ITEM_BAD);
  EXPECT_TRUE(fault.after_nul);
  EXPECT_EQ(fault.byte, 'b');

  // A skipped item stores nothing, so nothing can hide in it.
  const std::string skipped_text = "\"a\0b\",x"s;
  MemorySource skipped(skipped_text);
  // Field number -1 goes with a null destination: the item is read to its end but not stored.
  EXPECT_EQ(read_data_item(skipped, d, TransferField{-1, 'A', 0, 4}, nullptr, false), ITEM_DONE);
  EXPECT_EQ(rest_of(skipped), "x");
}

TEST(ReadDataItem, MergingFillsTheRestWithNul) {
  // These cases have their own loop because check_items zeroes the field first, which would hide a
  // missing fill.
  const std::vector<ItemCase> cases = {
      {"short text", BreakChars{}, 'A', 6, "\"ab\",", ITEM_DONE, padded("ab", 6), ""},
      {"empty item", BreakChars{}, 'N', 4, ",", ITEM_DONE, padded("", 4), ""},
  };
  // The destination starts as old field contents: merging overwrites all of it.
  for (const ItemCase& c : cases) {
    MemorySource in(c.text);
    std::vector<uint8_t> dest(static_cast<size_t>(c.length), 'z');
    read_data_item(in, c.chars, TransferField{1, c.type, 0, c.length}, dest.data(), true);
    EXPECT_EQ(std::string(dest.begin(), dest.end()), c.stored) << c.what;
  }
  MemorySource in("\"ab\",");
  std::vector<uint8_t> dest(6, 'z');
  // The same item without merging writes two bytes, so a caller that wants clean padding has to
  // zero the field itself, as check_items does.
  read_data_item(in, BreakChars{}, TransferField{1, 'A', 0, 6}, dest.data(), false);
  EXPECT_EQ(std::string(dest.begin(), dest.end()), "abzzzz") << "without merging the rest is left alone";
}

TEST(ReadDataItem, FixedLengthForm) {
  // With no breaks and no delimiter, the field length alone decides where an item ends.
  const BreakChars none = chars_of(0, 0, 0);
  // A record break can end an item before its full length, and the rest of the field then stays
  // NUL.
  const BreakChars lf = chars_of(0, 0, LF);
  // A CR LF counts as the record break and returns LF, while a lone CR is consumed and ends the
  // item with ITEM_DONE. In the bad case the b after the NUL has been taken, so one NUL is left to
  // read.
  const std::vector<ItemCase> cases = {
      {"full length", none, 'A', 4, "abcdef", ITEM_DONE, "abcd", "ef"},
      {"NUL padding is kept", none, 'A', 4, "ab\0\0cd"s, ITEM_DONE, "ab\0\0"s, "cd"},
      {"NUL then other byte is bad", none, 'A', 4, "a\0b\0"s, ITEM_BAD, "a\0\0\0"s, "\0"s},
      {"end of file", none, 'A', 4, "ab", ITEM_END_OF_FILE, "ab\0\0"s, ""},
      {"delimiters are data", none, 'A', 4, "\"a,\"", ITEM_DONE, "\"a,\"", ""},
      {"record break stops early", lf, 'A', 4, "ab\ncd", LF, "ab\0\0"s, "cd"},
      {"CR LF stops early as the line end", lf, 'A', 4, "ab\r\ncd", LF, "ab\0\0"s, "cd"},
      {"lone CR stops the item", lf, 'A', 4, "ab\rcd", ITEM_DONE, "ab\0\0"s, "cd"},
      {"zero length reads nothing", none, 'C', 0, "ab", ITEM_DONE, "", "ab"},
  };
  check_items(cases);
  ItemFault fault;
  const std::string bad = "a\0b"s;
  MemorySource in(bad);
  uint8_t dest[4] = {};
  EXPECT_EQ(read_data_item(in, none, TransferField{1, 'A', 0, 4}, dest, false, &fault), ITEM_BAD);
  EXPECT_TRUE(fault.after_nul);
  EXPECT_EQ(fault.byte, 'b');
}

TEST(ReadDataItem, SkipEntryStoresNothingAtAnyLength) {
  const std::string long_item = "\"" + std::string(5000, 'x') + "\",next";
  struct Skip {
    BreakChars chars;
    std::string text;
    int length;
    int result;
    std::string rest;
  };
  // In delimited form the break ends a skipped item, so 20000 bytes up to the LF go in one call.
  // In fixed-length form the length is the limit, so exactly three of the SKIP_ITEM_LENGTH + 3
  // bytes stay behind.
  const std::vector<Skip> cases = {
      {BreakChars{}, long_item, SKIP_ITEM_LENGTH, ITEM_DONE, "next"},
      {BreakChars{}, std::string(20000, 'y') + "\nz", SKIP_ITEM_LENGTH, LF, "z"},
      {chars_of(0, 0, 0), std::string(SKIP_ITEM_LENGTH + 3, 'q'), SKIP_ITEM_LENGTH, ITEM_DONE, "qqq"},
  };
  for (const Skip& c : cases) {
    MemorySource in(c.text);
    EXPECT_EQ(read_data_item(in, c.chars, TransferField{-1, 'A', 0, c.length}, nullptr, false), c.result);
    EXPECT_EQ(rest_of(in), c.rest);
  }
}

// Every item of a line read back with the same list as the export wrote.
std::vector<std::string> read_line(ByteSource& in, const BreakChars& chars, const Layout& l, int* last = nullptr) {
  std::vector<std::string> texts;
  int r = ITEM_DONE;
  for (const TransferField& f : l.fields) {
    std::vector<uint8_t> dest(static_cast<size_t>(f.length), 0);
    r = read_data_item(in, chars, f, dest.data(), false);
    EXPECT_NE(r, ITEM_BAD);
    std::string s(dest.begin(), dest.end());
    // Drops the NUL padding. A full field such as "trail " in 6 bytes has no NUL; find then gives
    // npos and substr keeps the whole text.
    texts.push_back(s.substr(0, s.find('\0')));
    // Stops once the record is over. When both breaks are the same character the result cannot
    // show that, so the number of fields decides.
    if (r == ITEM_END_OF_FILE || (r == chars.record_break && chars.record_break != chars.field_break)) break;
  }
  // The caller needs the last result to know whether the record break has already been consumed.
  if (last != nullptr) *last = r;
  return texts;
}

TEST(ReadDataItem, ExportedTextLoadsBackInEveryForm) {
  Layout l;
  l.add('A', 12);
  l.add('A', 6);
  l.add('N', 6);
  // The texts hold commas, quotes and outer blanks, which a careless reader would split on or
  // trim. The last column uses just digits, point and minus, since the export drops other
  // characters from 'N' fields and the comparison would then fail.
  const std::vector<std::vector<std::string>> records = {
      {"Smith, Jo", "\"q\"", "12.5"}, {"", "", ""}, {"  lead", "trail ", "-3"}, {"a\"\"b", ",", "7"}};
  const std::vector<BreakChars> forms = {
      BreakChars{}, chars_of(',', '"', LF, 1), chars_of(LF, '"', LF), chars_of(LF, '"', LF, 1),
      chars_of(TAB, '\'', LF), chars_of(';', '"', '#'), chars_of(0, 0, 0), chars_of(0, 0, LF)};
  for (const BreakChars& chars : forms) {
    // All records go into one text, so an item that takes a byte too many or too few also spoils
    // the records after it.
    std::string file;
    for (const auto& r : records) file += l.line(chars, r);
    MemorySource in(file);
    for (const auto& r : records) {
      int last = 0;
      const std::vector<std::string> got = read_line(in, chars, l, &last);
      EXPECT_EQ(got, r) << "field break " << int(chars.field_break) << " delimiter " << int(chars.delimiter);
      // The rest of the line up to its record break, as the import passes it over.
      if (chars.record_break != 0 && last != chars.record_break) {
        int c;
        // Also stops at the end of the file, where no record break would ever come.
        do c = in.get();
        while (c >= 0 && c != chars.record_break);
      }
    }
    // Nothing may be left over once the last record has been read.
    EXPECT_EQ(in.get(), -1);
  }
}

}  // namespace
}  // namespace ldg
