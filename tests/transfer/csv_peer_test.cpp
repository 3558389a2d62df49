// Python's csv module as the peer of the default break characters (comma,
// double quote, CR LF): what the export writes it reads as the stored texts,
// and what it writes loads with its texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transfer/ascii_format.h"

namespace ldg {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string peer_script() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/') + 1) + "csv_peer.py";
}

std::string hex_of(const std::string& s) {
  if (s.empty()) return "-";
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hex_rows(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) out += (i ? " " : "") + hex_of(row[i]);
    out += "\n";
  }
  return out;
}

// Runs the peer and returns its standard output; fails the test when it
// does not end with status 0.
std::string run_peer(const std::string& arguments) {
  const std::string command = "python3 '" + peer_script() + "' " + arguments;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

const Rows& awkward_texts() {
  static const Rows rows = {
      {"Smith", "12.50", "plain"},
      {"Doe, Jane", "-3", "she said \"no\""},
      {"  leading", "0", "trailing  "},
      {"", "", ""},
      {"\"", ",", "\"\""},
      {"a,\"b\",c", "7.25", " "},
      {"caf\xe9", "1", "tab\there"},
  };
  return rows;
}

// Three alphanumeric fields of 20 characters; the middle one numeric when
// `numeric_middle`.
std::vector<TransferField> layout(bool numeric_middle) {
  return {{1, 'A', 2, 20}, {2, numeric_middle ? 'N' : 'A', 22, 20}, {3, 'A', 42, 20}};
}

std::vector<uint8_t> record_of(const std::vector<TransferField>& fields, const std::vector<std::string>& texts) {
  std::vector<uint8_t> r(62, 0);
  for (size_t i = 0; i < fields.size(); ++i)
    for (size_t k = 0; k < texts[i].size(); ++k) r[static_cast<size_t>(fields[i].offset) + k] = static_cast<uint8_t>(texts[i][k]);
  return r;
}

TEST(CsvPeer, DefaultExportReadsAsTheStoredTexts) {
  test::TempDir tmp;
  const auto fields = layout(true);
  std::string file;
  for (const auto& texts : awkward_texts()) {
    const std::vector<uint8_t> r = record_of(fields, texts);
    for (size_t i = 0; i < fields.size(); ++i) format_field(BreakChars{}, fields[i], r.data(), r.size(), i + 1 < fields.size(), file);
    format_record_break(BreakChars{}, file);
  }
  tmp.write_file("out.asc", file);
  // Every field is followed by its field break, the last one included, so
  // the reader sees one more, empty, column at the end of each row.
  Rows expected;
  for (auto row : awkward_texts()) {
    std::string number;
    for (char c : row[1])
      if ((c >= '0' && c <= '9') || c == '.' || c == '-') number += c;
    row[1] = number;
    row.push_back("");
    expected.push_back(row);
  }
  EXPECT_EQ(run_peer("read '" + tmp.file("out.asc") + "'"), hex_rows(expected));
}

Rows load(const std::string& bytes, const std::vector<TransferField>& fields) {
  Rows rows;
  MemorySource in(bytes);
  for (;;) {
    std::vector<uint8_t> r(62, 0);
    int result = ITEM_DONE;
    for (const TransferField& f : fields) {
      result = read_data_item(in, BreakChars{}, f, r.data() + f.offset, false);
      EXPECT_NE(result, ITEM_BAD) << "row " << rows.size();
      if (result != ITEM_DONE) break;
    }
    if (result == ITEM_END_OF_FILE || result == ITEM_BAD) break;
    std::vector<std::string> texts;
    for (const TransferField& f : fields) {
      std::string s(r.begin() + f.offset, r.begin() + f.offset + f.length);
      texts.push_back(s.substr(0, s.find('\0')));
    }
    rows.push_back(texts);
  }
  return rows;
}

TEST(CsvPeer, FilesWrittenByTheCsvModuleLoadWithTheirTexts) {
  test::TempDir tmp;
  tmp.write_file("rows.txt", hex_rows(awkward_texts()));
  for (const char* quoting : {"all", "minimal"}) {
    const std::string out = tmp.file(std::string(quoting) + ".asc");
    run_peer(std::string("write ") + quoting + " '" + tmp.file("rows.txt") + "' '" + out + "'");
    const std::string bytes = tmp.read_file(std::string(quoting) + ".asc");
    ASSERT_FALSE(bytes.empty()) << quoting;
    EXPECT_EQ(load(bytes, layout(false)), awkward_texts()) << quoting;
  }
}

}  // namespace
}  // namespace ldg
