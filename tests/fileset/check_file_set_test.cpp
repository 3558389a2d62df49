// The file-set check over fixture sets written byte by byte: a sound set,
// then one fault at a time, each of which the check must name exactly (and
// nothing else), and the sets it cannot check at all.
#include "fileset/check_file_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/drive_session.h"
#include "support/fileset_fixture.h"
#include "support/ndx_fixture.h"
#include "support/param_names.h"

namespace ldg {
namespace {

using test::NdxEntry;

// NAME (field 1, 10 characters), CITY (8) and AGE (numeric, 3): records of
// 2 + 21 = 23 bytes, stored as 24.
test::FixtureForm customer_form() {
  // Field order matters beyond the screen: the first field follows the 2-byte status word, and
  // each later one starts where the one before it ends. NAME is at record offset 2, CITY at 12 and
  // AGE at 20, ending at 23. The expected messages quote these offsets, so a changed length here
  // changes them too.
  test::FixtureForm form;
  // Each field gives its name, its type letter, the row and column of the name, the row and column
  // of the data, and the length. The cases that move a field off the form rely on these positions.
  form.fields = {{"NAME", 'A', 3, 0, 3, 8, 10}, {"CITY", 'A', 4, 0, 4, 8, 8}, {"AGE", 'N', 5, 0, 5, 8, 3}};
  return form;
}
// The 23 bytes are rounded up because an odd record size is itself reported as a problem. This
// must follow any change to the lengths in customer_form, since record_at multiplies by it.
constexpr int RECORD = 24;

// Writes the low byte first and overwrites in place, so both bytes must already exist in the
// string. Negative values come out in two's complement: -2 is stored as FE FF, and 0x8004 as 04
// 80.
void put16_at(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The key is the raw 8 bytes of the double, not its digits. Most of those bytes can be zero, as in
// 7.0, which ends in 1C 40 after six zeros, so the key has to travel with its length and not as a
// C string.
std::string number_key(double value) {
  std::string key(8, '\0');
  std::memcpy(key.data(), &value, 8);  // little-endian host, as the file holds it
  return key;
}

// The files of one set, as bytes a case may spoil.
struct SetBytes {
  // Changing the form does not touch the bytes already made from it. A case that edits it must
  // build scn again, and fil too when the record layout changes.
  test::FixtureForm form = customer_form();
  std::string scn;
  std::string fil;
  // Empty means that the set has no index file, which is a sound state and differs from an index
  // file without keys.
  std::optional<std::string> ndx;
  std::map<int, std::string> overlays;  // page -> bytes
};

// Smith, Jones and Brown live; record 4 (Zed) deleted and the head of the
// chain; a current index on NAME with the three live keys in one block; an
// overlay for page 1.
SetBytes sound_set() {
  // Every damage case starts from this set and expects only the lines its own change causes, so
  // any problem introduced here would show up in all of them.
  SetBytes set;
  set.scn = test::fixture_scn_bytes("CUST", set.form);
  test::FixtureRecordFile fil;
  // Records are numbered from 1 in this order: Smith is 1, Jones 2, Brown 3 and Zed 4. The index
  // entries and the expected messages use these numbers.
  fil.records = {test::fixture_record(set.form, {"Smith", "Rome", "42"}),
                 test::fixture_record(set.form, {"Jones", "Oslo", "7"}),
                 test::fixture_record(set.form, {"Brown", "Bern", "19"}),
                 test::fixture_record(set.form, {"Zed", "Nice", "3"}, 0x8000)};
  // Record 4 has status 0x8000: the high bit marks it deleted, and the low 15 bits, which name the
  // next deleted record, are 0 and end the chain. The chain is therefore just record 4.
  fil.first_deleted = 4;
  set.fil = test::fixture_fil_bytes(set.form, fil);
  // The index is on field 1 with keys of 10 bytes, the length of NAME, and 10 entries to a block.
  // The outer list holds the blocks and the inner one the entries, which must be in ascending key
  // order.
  set.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}}});
  set.overlays[1] = test::fixture_overlay_bytes({"  Customers", "", "+-----+"});
  return set;
}

// Offsets into the files, for the cases that spoil single bytes.
size_t record_at(int n) { return static_cast<size_t>(n) * RECORD; }
// Entries of 30 bytes follow a 16-byte header. Entry 0 stands for the 2 bytes before the first
// field, fields 1 to 3 come next, and entry 4 ends the table. Within an entry the cases below use
// the page at 0, the name at 2, the type at 17, the length at 26 and the record offset at 28.
size_t field_def_at(int i) { return 16 + 30 * static_cast<size_t>(i); }
// The directory starts right after the 18-byte header. With 10-byte keys an entry takes 12 bytes,
// the key and then the block number at +10, and ten entries fill 120 bytes, so data block 1 starts
// at 138.
constexpr size_t INDEX_DIRECTORY = 18;

// The base fixture supplies the temporary directory and the session whose opens and reads can be
// made to fail. Files go under c/, which the check addresses as drive C:.
class CheckFileSetTest : public test::FaultDriveTest {
 protected:
  // Writes only what the set holds and removes nothing. A second call in the same test replaces
  // files of the same name, but an index or overlay written earlier stays if the later set lacks
  // it.
  void write(const SetBytes& set) {
    tmp.write_file("c/CUST.scn", set.scn);
    tmp.write_file("c/CUST.fil", set.fil);
    if (set.ndx) tmp.write_file("c/CUST.ndx", *set.ndx);
    for (const auto& [page, bytes] : set.overlays) tmp.write_file("c/CUST.ov" + std::to_string(page), bytes);
  }
  FileSetCheck check() { return verify_file_set(*faults, "C:", "CUST"); }
};

// Turns the list into one string, so that a single comparison covers the text, number and order of
// the lines, and a failure prints all of them. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST_F(CheckFileSetTest, ASoundSetHasNoProblems) {
  write(sound_set());
  const FileSetCheck result = check();
  EXPECT_EQ(joined(result.problems), "");
  EXPECT_EQ(result.exit_status(), CHECK_STATUS_SOUND);
}

TEST_F(CheckFileSetTest, ChecksWithoutChangingAnyFile) {
  const SetBytes set = sound_set();
  write(set);
  // The copy differs from the set only in the record file, so the other three files can be
  // compared with the original bytes afterwards. Damage is needed here, because a sound set would
  // give a check that repairs things nothing to change.
  SetBytes damaged = set;
  put16_at(damaged.fil, record_at(4), 0x8004);  // a cycle
  write(damaged);
  EXPECT_EQ(check().exit_status(), CHECK_STATUS_DAMAGED);
  EXPECT_EQ(tmp.read_file("c/CUST.fil"), damaged.fil);
  EXPECT_EQ(tmp.read_file("c/CUST.scn"), set.scn);
  EXPECT_EQ(tmp.read_file("c/CUST.ndx"), *set.ndx);
  EXPECT_EQ(tmp.read_file("c/CUST.ov1"), set.overlays.at(1));
}

// Sets that differ from the sound one in ways a sound program produces.
struct SoundCase {
  // Becomes part of the test's name, for which GoogleTest accepts only letters, digits and
  // underscores, without duplicates in a suite.
  const char* name;
  std::function<void(SetBytes&)> change;
};

class SoundSets : public CheckFileSetTest, public ::testing::WithParamInterface<SoundCase> {};

// Asserts both the empty problem list and the status, since a status derived wrongly would not
// show in the list.
TEST_P(SoundSets, HaveNoProblems) {
  SetBytes set = sound_set();
  GetParam().change(set);
  write(set);
  const FileSetCheck result = check();
  EXPECT_EQ(joined(result.problems), "");
  EXPECT_EQ(result.exit_status(), CHECK_STATUS_SOUND);
}

// A set built from scratch: a form, records with the given statuses, and
// the index and header values given.
void rebuild(SetBytes& set, const std::vector<std::pair<std::vector<std::string>, int>>& records, int head) {
  test::FixtureRecordFile fil;
  for (const auto& [values, status] : records) fil.records.push_back(test::fixture_record(set.form, values, status));
  fil.first_deleted = head;
  set.scn = test::fixture_scn_bytes("CUST", set.form);
  set.fil = test::fixture_fil_bytes(set.form, fil);
}

INSTANTIATE_TEST_SUITE_P(
    Check, SoundSets,
    ::testing::Values(
        SoundCase{"no_index", [](SetBytes& s) { s.ndx.reset(); }},
        SoundCase{"no_overlay", [](SetBytes& s) { s.overlays.clear(); }},
        SoundCase{"index_not_current_with_stale_keys",
                  [](SetBytes& s) {
                    // These keys break several rules at once: they are out of order, match no
                    // record, and one names record 9 of 4. The mark written at byte 7 is what
                    // makes the check pass over them.
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Zzz", 1}, {"Aaa", 9}}});
                    (*s.ndx)[7] = '*';
                  }},
        SoundCase{"new_file_with_an_empty_index",
                  [](SetBytes& s) {
                    // With no records the head is 0, an empty chain, and the index has one block
                    // without keys. The same empty index is reported as soon as the file has live
                    // records, as a later case shows.
                    rebuild(s, {}, 0);
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{}});
                  }},
        SoundCase{"keys_over_two_blocks",
                  [](SetBytes& s) {
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Smith", 1}}, {{"Brown", 3}, {"Jones", 2}}});
                    // Block 2 holds the lower keys: the directory lists it first.
                    std::string& ndx = *s.ndx;
                    // Ten bytes of key and two of block number. Swapping whole entries keeps each
                    // key with its block, so the keys read through the directory run Brown, Jones,
                    // Smith although Smith is in block 1.
                    const size_t entry = 12;
                    const std::string first = ndx.substr(INDEX_DIRECTORY, entry);
                    ndx.replace(INDEX_DIRECTORY, entry, ndx.substr(INDEX_DIRECTORY + entry, entry));
                    ndx.replace(INDEX_DIRECTORY + entry, entry, first);
                  }},
        SoundCase{"equal_keys_and_a_short_key",
                  [](SetBytes& s) {
                    // Here the index has 4-byte keys on a 10-character field. The shorter An sorts
                    // before Ann, and the two equal keys are accepted with record 2 ahead of
                    // record 1, so equal keys need not follow record order.
                    rebuild(s, {{{"Ann"}, 0}, {{"Ann"}, 0}, {{"An"}, 0}}, 0);
                    s.ndx = test::ndx_bytes("CUST", 1, 4, 10, {{{"An", 3}, {"Ann", 2}, {"Ann", 1}}});
                  }},
        SoundCase{"an_empty_field_keyed_as_a_blank",
                  [](SetBytes& s) {
                    // A record whose field is empty still needs a key, a single blank, which sorts
                    // before Bo.
                    rebuild(s, {{{""}, 0}, {{"Bo"}, 0}}, 0);
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{" ", 1}, {"Bo", 2}}});
                  }},
        SoundCase{"numeric_index",
                  [](SetBytes& s) {
                    // The keys ascend by value, 7, 19, 42, which are the ages of Jones, Brown and
                    // Smith. Field 3 is only 3 characters long, but a numeric key is always 8
                    // bytes.
                    s.ndx = test::ndx_bytes("CUST", 3, 8, 10,
                                            {{{number_key(7), 2}, {number_key(19), 3}, {number_key(42), 1}}});
                  }},
        SoundCase{"reuse_off_with_unchained_marks",
                  [](SetBytes& s) {
                    // A head of -1 means that no chain is kept, so the marks are not followed.
                    // With a chain, 0x8001 in record 3 would be a link to record 1, which is live.
                    rebuild(s, {{{"Smith"}, 0}, {{"Old"}, 0xFFFF}, {{"Gone"}, 0x8001}}, -1);
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Smith", 1}}});
                  }},
        SoundCase{"a_longer_chain",
                  [](SetBytes& s) {
                    // The head is 4, 0x8003 leads on to record 3, 0x8001 to record 1, and 0x8000
                    // ends the chain there. All three deleted records are reached, and only the
                    // live record 2 has a key.
                    rebuild(s, {{{"A"}, 0x8000}, {{"B"}, 0}, {{"C"}, 0x8001}, {{"D"}, 0x8003}}, 4);
                    s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"B", 2}}});
                  }},
        SoundCase{"record_size_above_the_fields",
                  [](SetBytes& s) {
                    // The form needs 23 bytes and the header says 40. A larger even size is
                    // accepted; only one too small for the fields is a problem.
                    test::FixtureRecordFile fil;
                    fil.record_size = 40;
                    fil.records = {test::fixture_record(s.form, {"Smith"})};
                    s.fil = test::fixture_fil_bytes(s.form, fil);
                    s.ndx.reset();
                  }}),
    test::named_by<&SoundCase::name>);

// The sound set's records in a file of another record size, without index.
void refile(SetBytes& set, int record_size) {
  test::FixtureRecordFile fil;
  fil.record_size = record_size;
  fil.records = {test::fixture_record(set.form, {"Smith"}), test::fixture_record(set.form, {"Jones"}),
                 test::fixture_record(set.form, {"Brown"}), test::fixture_record(set.form, {"Zed"}, 0x8000)};
  fil.first_deleted = 4;
  set.fil = test::fixture_fil_bytes(set.form, fil);
  set.ndx.reset();
}

// One fault each, and every line the check must print for it.
struct DamageCase {
  const char* name;
  std::function<void(SetBytes&)> damage;
  // The complete output in the order the check gives it, including lines that follow from the
  // first one. An extra line fails the test just as a missing one does.
  std::vector<std::string> problems;
};

class DamagedSets : public CheckFileSetTest, public ::testing::WithParamInterface<DamageCase> {};

// The status must be the damaged one even when a file is too short to go on with, because its
// bytes were read and are wrong. Only a failed open or read, or a missing record file, gives the
// unreadable status.
TEST_P(DamagedSets, AreNamedExactly) {
  SetBytes set = sound_set();
  GetParam().damage(set);
  write(set);
  const FileSetCheck result = check();
  EXPECT_EQ(joined(result.problems), joined(GetParam().problems));
  EXPECT_EQ(result.exit_status(), CHECK_STATUS_DAMAGED);
}

INSTANTIATE_TEST_SUITE_P(
    RecordFile, DamagedSets,
    ::testing::Values(
        DamageCase{"shorter_than_its_count",
                   [](SetBytes& s) { s.fil.resize(record_at(4) + 10); },
                   {"CUST.fil: header counts 4 records, the file holds only 3 whole ones",
                    "CUST.fil: deleted chain: the header links to record 4, which the file does not hold"}},
        DamageCase{"records_past_its_count",
                   [](SetBytes& s) { s.fil += std::string(RECORD + 3, 'x'); },
                   {"CUST.fil: 27 bytes past record 4, the last one the header counts"}},
        DamageCase{"header_cut_short",
                   [](SetBytes& s) { s.fil.resize(10); },
                   {"CUST.fil: header incomplete (10 bytes, 14 needed)"}},
        DamageCase{"count_past_the_last_record_number",
                   [](SetBytes& s) { put16_at(s.fil, 2, 32767); },
                   {"CUST.fil: header counts 32767 records, more than 32766 can be numbered",
                    "CUST.fil: header counts 32767 records, the file holds only 4 whole ones"}},
        DamageCase{"record_size_below_the_header",
                   [](SetBytes& s) { put16_at(s.fil, 0, 12); },
                   {"CUST.fil: record size 12 is below 14"}},
        DamageCase{"record_size_odd",
                   [](SetBytes& s) { refile(s, 25); },
                   {"CUST.fil: record size 25 is odd"}},
        DamageCase{"record_size_below_the_form",
                   [](SetBytes& s) { refile(s, 16); },
                   {"CUST.fil: record size 16, but the form's fields take 23 bytes"}},
        DamageCase{"status_word_neither_live_nor_deleted",
                   [](SetBytes& s) { put16_at(s.fil, record_at(2), 0x0012); },
                   {"CUST.fil: record 2: status word 0012h is neither live nor a deletion mark",
                    "CUST.ndx: block 1 entry 1: record 2 is not live"}},
        DamageCase{"chain_head_past_the_end",
                   [](SetBytes& s) { put16_at(s.fil, 4, 9); },
                   {"CUST.fil: deleted chain starts at record 9, not a record of the file"}},
        DamageCase{"chain_head_below_minus_one",
                   [](SetBytes& s) { put16_at(s.fil, 4, -2); },
                   {"CUST.fil: deleted chain starts at record -2, not a record of the file"}},
        DamageCase{"chain_head_on_a_live_record",
                   [](SetBytes& s) { put16_at(s.fil, 4, 2); },
                   {"CUST.fil: deleted chain: the header links to record 2, which is not marked deleted",
                    "CUST.fil: 1 deleted record is not in the deleted chain (the first is record 4)"}},
        DamageCase{"chain_link_to_a_live_record",
                   [](SetBytes& s) { put16_at(s.fil, record_at(4), 0x8001); },
                   {"CUST.fil: deleted chain: record 4 links to record 1, which is not marked deleted"}},
        DamageCase{"chain_cycle",
                   [](SetBytes& s) { put16_at(s.fil, record_at(4), 0x8004); },
                   {"CUST.fil: deleted chain: record 4 links back to record 4 (a cycle)"}},
        DamageCase{"chain_link_past_the_end",
                   [](SetBytes& s) { put16_at(s.fil, record_at(4), 0x8009); },
                   {"CUST.fil: deleted chain: record 4 links to record 9, past the last record"}},
        DamageCase{"deleted_records_outside_the_chain",
                   [](SetBytes& s) {
                     // A head of 0 leaves the chain empty, so records 3 and 4, both marked
                     // deleted, are reached by nothing. Brown's key has to go from the index as
                     // well, or the check would also report a key for a record that is not live.
                     put16_at(s.fil, 4, 0);
                     put16_at(s.fil, record_at(3), 0x8000);
                     s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Jones", 2}, {"Smith", 1}}});
                   },
                   {"CUST.fil: 2 deleted records are not in the deleted chain (the first is record 3)"}}),
    test::named_by<&DamageCase::name>);

INSTANTIATE_TEST_SUITE_P(
    ScreenForm, DamagedSets,
    ::testing::Values(
        DamageCase{"empty",
                   [](SetBytes& s) { s.scn.clear(); },
                   {"CUST.scn: header incomplete (0 bytes, 16 needed)"}},
        DamageCase{"format_mark",
                   [](SetBytes& s) {
                     s.form.format_mark = 13;
                     s.scn = test::fixture_scn_bytes("CUST", s.form);
                   },
                   {"CUST.scn: format mark 13, not 14"}},
        DamageCase{"for_another_file",
                   [](SetBytes& s) {
                     // The file is still named CUST.scn; only the name inside its header differs,
                     // and that is what the check compares.
                     s.form.header_name = "OTHER";
                     s.scn = test::fixture_scn_bytes("CUST", s.form);
                   },
                   {"CUST.scn: form is for file \"OTHER\""}},
        DamageCase{"form_version",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(0) + 26, 3); },
                   {"CUST.scn: entry 0 has length 3, the form version 2",
                    "CUST.scn: field 1 at record offset 2, the fields before it end at 3",
                    "CUST.scn: field 2 at record offset 12, the fields before it end at 13",
                    "CUST.scn: field 3 at record offset 20, the fields before it end at 21"}},
        DamageCase{"cut_short",
                   [](SetBytes& s) {
                     // The header, five 30-byte table entries, one byte and two 60-byte text slots
                     // make 16 + 150 + 1 + 120 = 287 bytes. The whole form has five slots, 167 +
                     // 300 = 467, because entry 0 and the three fields are followed by an end
                     // entry with a slot of its own.
                     s.form.truncate_to = 16 + 30 * 5 + 1 + 60 * 2;
                     s.scn = test::fixture_scn_bytes("CUST", s.form);
                   },
                   {"CUST.scn: 287 bytes, a form of 4 entries takes 467"}},
        DamageCase{"entry_count_above_the_table",
                   [](SetBytes& s) { put16_at(s.scn, 8, 6); },
                   {"CUST.scn: 467 bytes, a form of 6 entries takes 647",
                    "CUST.scn: text area at offset 167, a form of 6 entries has it at 227",
                    "CUST.scn: field 4 has page 0: the table ends before its 6 entries"}},
        DamageCase{"no_entries",
                   [](SetBytes& s) { put16_at(s.scn, 8, 0); },
                   {"CUST.scn: entry count 0"}},
        DamageCase{"entry_0_offset",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(0) + 28, 5); },
                   {"CUST.scn: entry 0 has offset 5, not 0"}},
        DamageCase{"type_letter",
                   [](SetBytes& s) { s.scn[field_def_at(2) + 17] = 'X'; },
                   {"CUST.scn: field 2 has type 88, not A, N or C"}},
        DamageCase{"pages_out_of_order",
                   [](SetBytes& s) {
                     // Field 2 moves to page 2 while field 3 stays on page 1, so the pages run 1,
                     // 2, 1. The page may not go down from one field to the next.
                     s.form.fields[1].page = 2;
                     s.scn = test::fixture_scn_bytes("CUST", s.form);
                     s.overlays.clear();
                   },
                   {"CUST.scn: field 3 is on page 1 after a field of page 2"}},
        DamageCase{"name_without_an_end",
                   [](SetBytes& s) { s.scn.replace(field_def_at(1) + 2, 14, "ABCDEFGHIJKLMN"); },
                   {"CUST.scn: field 1: the name has no end"}},
        DamageCase{"numeric_field_too_long",
                   [](SetBytes& s) {
                     // The fields now take 2 + 10 + 8 + 31 = 51 bytes, so the record file is
                     // rebuilt to fit them. Otherwise the record size would be reported too.
                     s.form.fields[2].length = 31;
                     rebuild(s, {{{"Smith"}, 0}}, 0);
                     s.ndx.reset();
                   },
                   {"CUST.scn: field 3 is numeric with length 31 (at most 30)"}},
        DamageCase{"negative_length",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(3) + 26, -1); },
                   {"CUST.scn: field 3 has length -1"}},
        DamageCase{"offset_with_a_gap",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(2) + 28, 14); },
                   {"CUST.scn: field 2 at record offset 14, the fields before it end at 12"}},
        DamageCase{"name_off_the_form",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(1) + 20, 14); },
                   {"CUST.scn: field 1: its name is off the form (row 14, column 0)"}},
        DamageCase{"data_off_the_form",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(2) + 22, 39); },
                   {"CUST.scn: field 2: its data is off the form (row 4, column 39)"}},
        DamageCase{"no_end_mark_after_the_table",
                   [](SetBytes& s) { put16_at(s.scn, field_def_at(4), 1); },
                   {"CUST.scn: entry 4 after the last field is not the end of the table"}},
        DamageCase{"text_without_an_end",
                   [](SetBytes& s) { s.scn.replace(30 * 5 + 17 + 60 * 2, 60, std::string(60, 'x')); },
                   {"CUST.scn: text of entry 2 has no end within its slot"}}),
    test::named_by<&DamageCase::name>);

INSTANTIATE_TEST_SUITE_P(
    Overlay, DamagedSets,
    ::testing::Values(DamageCase{"cut_short",
                                 [](SetBytes& s) { s.overlays[1].resize(600); },
                                 {"CUST.ov1: 600 bytes, an overlay holds 640"}},
                      DamageCase{"row_without_an_end",
                                 [](SetBytes& s) {
                                   // Page 2 has no overlay, so this also shows that the check does
                                   // not stop at the first page without one.
                                   s.overlays[3] = test::fixture_overlay_bytes({"x"});
                                   // Rows are 42 bytes apart and counted from 0. Row 2 starts at
                                   // byte 84, its columns 0 to 39 end at 123, and byte 124 is
                                   // where the row must end.
                                   s.overlays[3][2 * 42 + 40] = 'y';
                                 },
                                 {"CUST.ov3: row 2 does not end after column 39"}}),
    test::named_by<&DamageCase::name>);

INSTANTIATE_TEST_SUITE_P(
    Index, DamagedSets,
    ::testing::Values(
        DamageCase{"for_another_file",
                   [](SetBytes& s) { s.ndx->replace(0, 5, "OTHER"); },
                   {"CUST.ndx: index is for file \"OTHER\""}},
        DamageCase{"header_cut_short",
                   [](SetBytes& s) { s.ndx->resize(12); },
                   {"CUST.ndx: header incomplete (12 bytes, 18 needed)"}},
        DamageCase{"odd_entries_per_block",
                   [](SetBytes& s) { put16_at(*s.ndx, 12, 11); },
                   {"CUST.ndx: header does not describe an index (key length 10, 11 entries a block, 1 blocks, "
                    "3 keys)"}},
        DamageCase{"numeric_keys_not_8_bytes",
                   [](SetBytes& s) { *s.ndx = test::ndx_bytes("CUST", 3, 3, 10, {{{"7", 2}}}); },
                   {"CUST.ndx: numeric field 3 with keys of 3 bytes, not 8"}},
        DamageCase{"field_not_in_the_form",
                   [](SetBytes& s) { put16_at(*s.ndx, 8, 9); },
                   {"CUST.ndx: field 9 cannot be indexed"}},
        DamageCase{"file_cut_short",
                   [](SetBytes& s) { s.ndx->resize(18 + 120 + 50); },
                   {"CUST.ndx: 188 bytes, its header, directory and 1 data block take 258"}},
        DamageCase{"key_count",
                   [](SetBytes& s) { put16_at(*s.ndx, 16, 4); },
                   {"CUST.ndx: header counts 4 keys, the blocks hold 3"}},
        DamageCase{"keys_out_of_order",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Smith", 1}, {"Jones", 2}}});
                   },
                   {"CUST.ndx: block 1 entry 2: the key of record 2 is out of order"}},
        DamageCase{"a_live_record_without_a_key",
                   [](SetBytes& s) { *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Smith", 1}}}); },
                   {"CUST.ndx: 1 live record has no key (the first is record 2)"}},
        DamageCase{"a_key_for_a_deleted_record",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10,
                                              {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}, {"Zed", 4}}});
                   },
                   {"CUST.ndx: block 1 entry 3: record 4 is not live"}},
        DamageCase{"a_key_past_the_last_record",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10,
                                              {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}, {"Zed", 9}}});
                   },
                   {"CUST.ndx: block 1 entry 3: record 9 is past the last record"}},
        DamageCase{"two_keys_for_one_record",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10,
                                              {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}, {"Smith", 1}}});
                   },
                   {"CUST.ndx: block 1 entry 3: record 1 has a second key"}},
        DamageCase{"a_key_that_does_not_match_its_record",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Jones", 2}, {"Smiph", 1}}});
                   },
                   {"CUST.ndx: block 1 entry 2: the key does not match record 1"}},
        DamageCase{"an_empty_entry_inside_a_block",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"", 0}, {"Jones", 2}, {"Smith", 1}}});
                     // The header's count is set to the three real keys, so that the empty entry
                     // between them is the only thing wrong.
                     put16_at(*s.ndx, 16, 3);
                   },
                   {"CUST.ndx: block 1: entry 2 follows an empty entry"}},
        DamageCase{"directory_names_a_block_too_many",
                   [](SetBytes& s) { put16_at(*s.ndx, INDEX_DIRECTORY + 10, 2); },
                   {"CUST.ndx: directory entry 0 names block 2, the header counts 1"}},
        DamageCase{"directory_with_an_empty_entry",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}}, {}});
                   },
                   {"CUST.ndx: directory entry 1 is empty, the header counts 2 blocks"}},
        DamageCase{"a_data_block_without_keys",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}}, {}});
                     // Moves past the first 12-byte directory entry to the block number of the
                     // second. Naming block 2 makes the directory agree with the header's two
                     // blocks, which leaves the keyless block itself as the problem.
                     put16_at(*s.ndx, INDEX_DIRECTORY + 12 + 10, 2);
                   },
                   {"CUST.ndx: block 2 holds no keys"}},
        DamageCase{"keys_in_the_block_of_a_new_index",
                   [](SetBytes& s) {
                     // A count of 0 and a directory entry without a block describe a new index,
                     // yet block 1 still holds its three keys. The check has to look into the
                     // block to notice, and it reports the count as well.
                     put16_at(*s.ndx, 16, 0);
                     put16_at(*s.ndx, INDEX_DIRECTORY + 10, 0);
                   },
                   {"CUST.ndx: block 1 holds keys the directory does not name",
                    "CUST.ndx: header counts 0 keys, the blocks hold 3"}},
        DamageCase{"a_key_for_a_record_the_short_file_lacks",
                   [](SetBytes& s) {
                     // Cuts the file to 96 bytes, the header slot and three whole records. Record
                     // 4 is within the header's count but not in the file, so its key is reported
                     // differently from one for record 9, which is past the count.
                     s.fil.resize(record_at(4));
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10,
                                              {{{"Brown", 3}, {"Jones", 2}, {"Smith", 1}, {"Zed", 4}}});
                   },
                   {"CUST.fil: header counts 4 records, the file holds only 3 whole ones",
                    "CUST.fil: deleted chain: the header links to record 4, which the file does not hold",
                    "CUST.ndx: block 1 entry 3: record 4 is not in the file"}},
        DamageCase{"directory_names_a_block_twice",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{{"Brown", 3}, {"Jones", 2}}, {{"Smith", 1}}});
                     // The second directory entry should name block 2. With 1 there, block 1 is
                     // named twice and Smith's block not at all, but only the repeated name is
                     // reported.
                     put16_at(*s.ndx, INDEX_DIRECTORY + 12 + 10, 1);
                   },
                   {"CUST.ndx: directory names block 1 twice"}},
        DamageCase{"directory_key_not_the_highest",
                   [](SetBytes& s) { s.ndx->replace(INDEX_DIRECTORY, 5, "Zzzzz"); },
                   {"CUST.ndx: directory entry 0 does not hold the highest key of block 1"}},
        DamageCase{"an_index_that_missed_added_records",
                   [](SetBytes& s) { *s.ndx = test::ndx_bytes("CUST", 1, 10, 10, {{}}); },
                   {"CUST.ndx: 3 live records have no key (the first is record 1)"}},
        DamageCase{"numeric_keys_out_of_order",
                   [](SetBytes& s) {
                     *s.ndx = test::ndx_bytes("CUST", 3, 8, 10,
                                              {{{number_key(7), 2}, {number_key(42), 1}, {number_key(19), 3}}});
                   },
                   {"CUST.ndx: block 1 entry 2: the key of record 3 is out of order"}}),
    test::named_by<&DamageCase::name>);

// The record file decides whether a set can be checked at all. Without the form its absence counts
// as damage, and the index is left unjudged although it is present.
TEST_F(CheckFileSetTest, AMissingFormIsAProblemNotAnUnreadableSet) {
  SetBytes set = sound_set();
  write(set);
  std::remove(tmp.file("c/CUST.scn").c_str());
  const FileSetCheck result = check();
  // Without a form no key can be judged: only the missing form is named.
  EXPECT_EQ(joined(result.problems), "CUST.scn: no such file\n");
  EXPECT_EQ(result.exit_status(), CHECK_STATUS_DAMAGED);
}

TEST_F(CheckFileSetTest, AMissingRecordFileCannotBeChecked) {
  write(sound_set());
  std::remove(tmp.file("c/CUST.fil").c_str());
  const FileSetCheck result = check();
  EXPECT_EQ(joined(result.problems), "CUST.fil: no such file\n");
  EXPECT_TRUE(result.unreadable);
  EXPECT_EQ(result.exit_status(), CHECK_STATUS_UNREADABLE);
  // A name with no files at all ends the same way as a set that lacks only its record file.
  EXPECT_EQ(verify_file_set(*faults, "C:", "NOSUCH").exit_status(), CHECK_STATUS_UNREADABLE);
}

// A failed open or read is no proof of damage: the check says it could
// not read the file and gives the distinct status, whichever read fails.
TEST_F(CheckFileSetTest, AFailedReadMakesTheSetUnreadable) {
  write(sound_set());
  // Each round fails a different single read, so the failure lands at a different point of the
  // check. All six must give the unreadable status.
  for (unsigned long n = 1; n <= 6; ++n) {
    SCOPED_TRACE("read " + std::to_string(n));
    FaultPlan plan;
    plan.read = n;
    faults->set_plan(plan);
    const FileSetCheck result = check();
    EXPECT_EQ(result.exit_status(), CHECK_STATUS_UNREADABLE);
    // Stops here if the list is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(result.problems.empty());
    EXPECT_NE(result.problems.back().find("cannot be read"), std::string::npos) << joined(result.problems);
  }
  // A new plan replaces the one left by the last round. The first open is that of the record file,
  // so its failure is the only line expected and no other file is mentioned.
  FaultPlan plan;
  plan.open = 1;
  faults->set_plan(plan);
  EXPECT_EQ(joined(check().problems), "CUST.fil: cannot be opened\n");
}

}  // namespace
}  // namespace ldg
