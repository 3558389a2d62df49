/*
 * Checks that a record file, its screen form, overlays and index agree with one another, and
 * collects a line of text per finding; files are opened for reading only. The order of steps
 * matters: the record header gives size and count, the form gives the field layout, and the index
 * header names the keyed field, so that one pass over the records can note status words and the
 * keys the index ought to hold. The deleted chain and the index blocks are then judged against
 * these notes in memory. An unreadable file ends the run early, with the findings so far kept.
 */
#include "fileset/check_file_set.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "form/field_table.h"
#include "form/name_dialogs.h"
#include "form/overlay.h"
#include "index/index_file.h"
#include "index/keys.h"
#include "platform/host.h"
#include "core/settings.h"
#include "store/deleted_chain.h"
#include "store/file_set.h"

namespace ldg {

namespace {

// Screen positions a field may have: the work area, rows 3..13, and the
// columns the designer lets a field start in.
constexpr int FIRST_FORM_ROW = 3;
constexpr int LAST_FORM_ROW = 13;
constexpr int LAST_FORM_COLUMN = 38;

// Records read at a time in the pass over the record file.
constexpr size_t RECORDS_PER_READ = 256;

// Declared apart from the definition because GCC takes the format attribute only on a declaration;
// with it the compiler checks arguments against the conversions.
std::string line_of(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string line_of(const char* fmt, ...) {
  char line[256];
  va_list args;
  va_start(args, fmt);
  // Text beyond 255 characters is cut off, since vsnprintf keeps the last byte for the terminator.
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return line;
}

// The name a problem line starts with: the file's name without the drive.
std::string shown_name(const std::string& dos_name) {
  // "B:NAMES.FIL" becomes "NAMES.FIL"; a bare "B:" stays as it is, having only two characters.
  return dos_name.size() > 2 && dos_name[1] == ':' ? dos_name.substr(2) : dos_name;
}

// One file of the set, opened for reading only and closed when the object
// goes. A missing file and one that cannot be opened are told apart.
class ReadOnlyFile {
 public:
  // The callers treat missing differently: a finding for the record file and the form, but normal
  // for overlays and the index.
  enum class State { missing, failed, open };

  ReadOnlyFile(Host& host, const std::string& name) : host_(host) {
    if (!host.file_exists(name)) {
      state_ = State::missing;
      return;
    }
    handle_ = host.open(name, OpenMode::read);
    // state_ still has its initial value, failed, so a refused open needs no assignment.
    if (handle_ == NO_FILE) return;
    size_ = host.seek(handle_, 0, SeekFrom::end);
    // A file whose end cannot be found counts as failed although its handle is open; the
    // destructor still closes it.
    state_ = size_ < 0 ? State::failed : State::open;
  }
  ~ReadOnlyFile() {
    if (handle_ != NO_FILE) host_.close(handle_);
  }
  // A copy would close the same handle a second time.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  State state() const { return state_; }
  long size() const { return size_; }

  // Reads up to `length` bytes at `offset` (fewer at the end of the file);
  // false on a failed seek or read.
  bool read(uint64_t offset, uint8_t* buffer, size_t length, size_t& got) {
    got = 0;
    // The offset may come from file contents, such as the text offset in a form header. Beyond the
    // end the read succeeds with zero bytes, so callers must look at got as well as the result.
    if (offset > static_cast<uint64_t>(size_)) return true;
    if (host_.seek(handle_, static_cast<long>(offset), SeekFrom::start) != static_cast<long>(offset)) return false;
    // One host read may deliver less than was asked for, so this goes on until the buffer is full
    // or a read returns 0.
    while (got < length) {
      const long n = host_.read(handle_, buffer + got, length - got);
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  Host& host_;
  FileHandle handle_ = NO_FILE;
  State state_ = State::failed;
  long size_ = -1;
};

// What the form says about the records.
struct FormFacts {
  // Stays false on every early return of check_form, which turns off the checks that depend on the
  // field table.
  bool loaded = false;           // the table could be read
  // Entry 0 is kept, so a field's number is also its position here.
  std::vector<FieldDef> fields;  // entries 0 .. count-1 in use
  long layout_size = 0;          // sum of their lengths
  // While false, neither the record size nor any index key is judged, because field offsets could
  // not be relied on.
  bool layout_sound = false;     // offsets are the running sum, lengths in range
};

// The index as far as its header goes, and the key layout it needs.
struct IndexFacts {
  bool usable = false;      // header and geometry as load_index accepts them
  // Decides both whether keys are formed during the record pass and whether the index blocks are
  // examined; an index marked '*' is not compared with the records.
  bool current = false;     // usable and not marked '*'
  IndexHeader header;
  IndexFieldLayout field;
};

// Made for a single run: findings and facts pile up in the members and are not cleared. Steps use
// what earlier ones stored, so moving a call in run() can leave a later check without its facts.
class Checker {
 public:
  Checker(Host& host, std::string drive, std::string base)
      : host_(host), drive_(std::move(drive)), base_(std::move(base)) {
    fil_ = file_name_from(drive_, base_, ".fil");
    scn_ = file_name_from(drive_, base_, ".scn");
    ndx_ = file_name_from(drive_, base_, ".ndx");
  }

  FileSetCheck run() {
    ReadOnlyFile fil(host_, fil_);
    if (fil.state() != ReadOnlyFile::State::open) {
      problem(fil_, fil.state() == ReadOnlyFile::State::missing ? "no such file" : "cannot be opened");
      result_.unreadable = true;
      return result_;
    }
    // A header that is short or gives too small a record size rules out the record, chain and
    // index checks, but the form and the overlays can still be judged.
    const bool header_ok = check_record_header(fil);
    check_form();
    if (header_ok) {
      check_record_size();
      // Must follow check_form, whose field table locates the key, and precede read_records, which
      // forms keys only when index_.current is already set.
      look_at_index_header();
      if (!read_records(fil)) return unreadable(fil_);
      check_chain();
    }
    // Tested only here so that an unreadable form does not suppress the findings about the
    // records.
    if (result_.unreadable) return result_;
    check_overlays();
    if (result_.unreadable) return result_;
    if (header_ok) check_index();
    return result_;
  }

 private:
  void problem(const std::string& file, const std::string& text) {
    result_.problems.push_back(shown_name(file) + ": " + text);
  }

  // Returns the result so that run() can end with it in one statement; the helper steps ignore the
  // value and rely on the flag.
  FileSetCheck unreadable(const std::string& file) {
    problem(file, "cannot be read");
    result_.unreadable = true;
    return result_;
  }

  // ---- Record file ---------------------------------------------------------

  bool check_record_header(ReadOnlyFile& fil) {
    FileHeaderBytes bytes{};
    size_t got = 0;
    if (!fil.read(0, bytes.data(), bytes.size(), got)) {
      unreadable(fil_);
      return false;
    }
    if (got < bytes.size()) {
      problem(fil_, line_of("header incomplete (%ld bytes, %zu needed)", fil.size(), bytes.size()));
      return false;
    }
    header_ = decode_file_header(bytes);
    const unsigned size = header_.record_size;
    // Later steps divide by the record size and take a status word from each record, so a size
    // below the minimum ends the record work, while an odd size is only reported.
    if (size < MIN_RECORD_SIZE) {
      problem(fil_, line_of("record size %u is below %u", size, unsigned{MIN_RECORD_SIZE}));
      return false;
    }
    if (size % 2 != 0) problem(fil_, line_of("record size %u is odd", size));
    if (header_.record_count > RECORD_NUMBER_LIMIT)
      problem(fil_, line_of("header counts %u records, more than %d can be numbered", unsigned{header_.record_count},
                           RECORD_NUMBER_LIMIT));

    // The header takes up the first record's space, hence the 1 taken off here and added below.
    // With size 128, 10 records counted and a file of 1300 bytes, 1300 / 128 - 1 gives 9 whole
    // records, against 1408 bytes expected.
    const long whole = fil.size() / static_cast<long>(size) - 1;
    const long expected = (static_cast<long>(header_.record_count) + 1) * static_cast<long>(size);
    // A file shorter than one record would give -1, so the lower bound is 0. The upper bound keeps
    // surplus bytes from being read as records the header does not count.
    records_held_ = static_cast<unsigned>(std::clamp(whole, 0L, static_cast<long>(header_.record_count)));
    if (fil.size() < expected) {
      problem(fil_, line_of("header counts %u records, the file holds only %u whole ones",
                           unsigned{header_.record_count}, records_held_));
    } else if (fil.size() > expected) {
      problem(fil_, line_of("%ld bytes past record %u, the last one the header counts", fil.size() - expected,
                           unsigned{header_.record_count}));
    }
    const int head = header_.first_deleted;
    // Zero passes as an empty chain. A bad start is reported here, and check_chain then leaves the
    // chain alone.
    if (head < DELETED_NOT_FILLED || head > static_cast<int>(header_.record_count))
      problem(fil_, line_of("deleted chain starts at record %d, not a record of the file", head));
    return true;
  }

  void check_record_size() {
    // Without a sound layout the sum of lengths proves nothing about the record. Records longer
    // than their fields pass.
    if (!form_.loaded || !form_.layout_sound) return;
    if (form_.layout_size > header_.record_size)
      problem(fil_, line_of("record size %u, but the form's fields take %ld bytes", unsigned{header_.record_size},
                           form_.layout_size));
  }

  // One pass over the records held: status words, and the keys the index
  // should hold for the live ones.
  bool read_records(ReadOnlyFile& fil) {
    const size_t size = header_.record_size;
    // One slot extra, so that record numbers, which start at 1, serve directly as positions.
    status_.assign(records_held_ + 1u, 0);
    if (index_.current) keys_.assign(records_held_ + 1u, std::string());
    std::vector<uint8_t> chunk(size * RECORDS_PER_READ);
    // For 600 records the batches start at 1, 257 and 513 and hold 256, 256 and 88.
    for (unsigned first = 1; first <= records_held_; first += RECORDS_PER_READ) {
      const unsigned count = std::min<unsigned>(RECORDS_PER_READ, records_held_ - first + 1);
      size_t got = 0;
      // Record n starts at n * size, after the header's slot. records_held_ was derived from the
      // file size, so a short read here is a failure and not the normal end.
      if (!fil.read(static_cast<uint64_t>(first) * size, chunk.data(), count * size, got) || got < count * size)
        return false;
      for (unsigned k = 0; k < count; ++k) {
        const unsigned n = first + k;
        const uint8_t* record = chunk.data() + k * size;
        StatusWord word;
        decode_status_word(record, size, word);
        status_[n] = word.value;
        if (!word.live() && !word.marked_deleted())
          problem(fil_, line_of("record %u: status word %04Xh is neither live nor a deletion mark", n, word.value));
        // Keys are taken now because the record bytes are overwritten by the next batch.
        if (index_.current && word.live()) keys_[n] = record_key(record);
      }
    }
    return true;
  }

  std::string record_key(const uint8_t* record) const {
    std::string key(static_cast<size_t>(index_.header.key_length), '\0');
    // When no key can be made the result is empty. Its length then differs from the header's key
    // length, so check_key reports a mismatch if the index has an entry for that record.
    if (!make_index_key(record + index_.field.offset, index_.field.size, index_.header.key_length,
                        index_.field.type, reinterpret_cast<uint8_t*>(key.data())))
      return std::string();
    return key;
  }

  // Follows the links from the header through the noted status words, without reading the file
  // again, then looks for deleted records the walk did not reach.
  void check_chain() {
    const int head = header_.first_deleted;
    // With DELETED_NOT_FILLED there is no chain to follow, and deleted records outside one are
    // then no finding.
    if (head == DELETED_NOT_FILLED || head < 0 || head > static_cast<int>(header_.record_count)) return;
    std::vector<bool> in_chain(records_held_ + 1u, false);
    unsigned from = 0;  // 0: the header
    unsigned next = static_cast<unsigned>(head);
    // Each step visits a new record, so the walk ends within the count.
    while (next != 0) {
      const std::string where = from == 0 ? std::string("the header") : line_of("record %u", from);
      if (next > header_.record_count) {
        problem(fil_, line_of("deleted chain: %s links to record %u, past the last record", where.c_str(), next));
        break;
      }
      // Such a number is within the header's count but has no status word in status_, so it must
      // be caught before the lookups below.
      if (next > records_held_) {
        problem(fil_, line_of("deleted chain: %s links to record %u, which the file does not hold", where.c_str(),
                             next));
        break;
      }
      // If the header links to 5, 5 to 9 and 9 back to 5, record 5 is already marked at the third
      // step and the walk stops. Without this test it would never end.
      if (in_chain[next]) {
        problem(fil_, line_of("deleted chain: %s links back to record %u (a cycle)", where.c_str(), next));
        break;
      }
      const StatusWord word{status_[next]};
      if (!word.marked_deleted()) {
        problem(fil_, line_of("deleted chain: %s links to record %u, which is not marked deleted", where.c_str(),
                             next));
        break;
      }
      in_chain[next] = true;
      from = next;
      next = word.link();
    }
    // Every deleted record belongs to the chain while deleted records are
    // reused; one outside it is a slot Add never fills again.
    unsigned outside = 0;
    unsigned first_outside = 0;
    // After a walk that broke off, the deleted records beyond the break are counted here as well,
    // so one bad link can yield two findings.
    for (unsigned n = 1; n <= records_held_; ++n) {
      if (!StatusWord{status_[n]}.marked_deleted() || in_chain[n]) continue;
      if (outside++ == 0) first_outside = n;
    }
    if (outside != 0)
      problem(fil_, line_of("%u deleted record%s not in the deleted chain (the first is record %u)", outside,
                           outside == 1 ? " is" : "s are", first_outside));
  }

  // ---- Screen form -----------------------------------------------------------

  void check_form() {
    ReadOnlyFile scn(host_, scn_);
    if (scn.state() == ReadOnlyFile::State::missing) {
      problem(scn_, "no such file");
      return;
    }
    if (scn.state() != ReadOnlyFile::State::open) {
      unreadable(scn_);
      return;
    }
    FormHeaderBytes hb{};
    size_t got = 0;
    if (!scn.read(0, hb.data(), hb.size(), got)) {
      unreadable(scn_);
      return;
    }
    if (got < hb.size()) {
      problem(scn_, line_of("header incomplete (%ld bytes, %zu needed)", scn.size(), hb.size()));
      return;
    }
    const FormHeader header = decode_form_header(hb);
    if (compare_names(header.name(), base_, 7) != 0)
      problem(scn_, line_of("form is for file \"%.8s\"", header.name().c_str()));
    if (header.format_mark != FORM_FORMAT_MARK)
      problem(scn_, line_of("format mark %d, not %d", int{header.format_mark}, int{FORM_FORMAT_MARK}));
    // Without a usable count neither the table's size nor the text area's can be worked out, so
    // the check ends here.
    const int n = header.entry_count;
    if (n < 1) {
      problem(scn_, line_of("entry count %d", n));
      return;
    }
    // The count leaves out one closing entry, which also has a definition and a text slot. A count
    // of 4 means 5 entries: text area at 30 * 5 + 17 = 167, file size 90 * 5 + 17 = 467.
    const long entries = n + 1L;
    const long expected_size = 90 * entries + 17;
    const uint32_t expected_text = static_cast<uint32_t>(30 * entries + 17);
    if (scn.size() != expected_size)
      problem(scn_, line_of("%ld bytes, a form of %d entries takes %ld", scn.size(), n, expected_size));
    if (header.text_offset != expected_text)
      problem(scn_, line_of("text area at offset %u, a form of %d entries has it at %u", header.text_offset, n,
                           expected_text));

    std::vector<uint8_t> table(FIELD_DEF_BYTES * static_cast<size_t>(entries));
    std::vector<uint8_t> text(FIELD_TEXT_BYTES * static_cast<size_t>(entries));
    size_t table_got = 0;
    size_t text_got = 0;
    if (!scn.read(FORM_TABLE_OFFSET, table.data(), table.size(), table_got) ||
        !scn.read(header.text_offset, text.data(), text.size(), text_got)) {
      unreadable(scn_);
      return;
    }
    // A truncated file may hold fewer definitions than the header says. Only whole ones are
    // decoded, and def_at must not be given a position beyond them.
    const int defs_held = static_cast<int>(table_got / FIELD_DEF_BYTES);
    auto def_at = [&](int i) {
      FieldDefBytes b{};
      std::copy_n(table.begin() + static_cast<long>(FIELD_DEF_BYTES * static_cast<size_t>(i)), b.size(), b.begin());
      return decode_field_def(b);
    };
    if (defs_held < 1) return;

    const FieldDef entry0 = def_at(0);
    if (entry0.length != FORM_VERSION)
      problem(scn_, line_of("entry 0 has length %d, the form version %d", int{entry0.length}, int{FORM_VERSION}));
    if (entry0.offset != 0) problem(scn_, line_of("entry 0 has offset %d, not 0", int{entry0.offset}));

    form_.fields.push_back(entry0);
    bool sound = entry0.length == FORM_VERSION && entry0.offset == 0;
    // Field 1 must start where entry 0's length ends, and each later field where the one before it
    // ends. With entry 0 of length 2 and fields of 10 and 20 bytes, the offsets are 2 and 12 and
    // the sum is 32.
    long running = entry0.length;
    int last_page = 1;
    int i = 1;
    for (; i < n && i < defs_held; ++i) {
      const FieldDef f = def_at(i);
      if (f.page == 0) {
        problem(scn_, line_of("field %d has page 0: the table ends before its %d entries", i, n));
        break;
      }
      if (f.page < last_page)
        problem(scn_, line_of("field %d is on page %d after a field of page %d", i, int{f.page}, last_page));
      // Set even after a step backwards, so that one misplaced field is reported once: with pages
      // 1, 3, 1, 2 only the third field draws a message.
      last_page = f.page;
      if (f.type != FIELD_TEXT && f.type != FIELD_NUMERIC && f.type != FIELD_CALCULATED)
        problem(scn_, line_of("field %d has type %d, not A, N or C", i, static_cast<int>(static_cast<uint8_t>(f.type))));
      if (f.name[FIELD_NAME_BYTES - 1] != 0) problem(scn_, line_of("field %d: the name has no end", i));
      // Only a length outside this range spoils the layout; a numeric field that is too long is
      // reported but still has a definite place.
      if (f.length < 0 || f.length > MAX_RECORD_SIZE_LIMIT) {
        problem(scn_, line_of("field %d has length %d", i, int{f.length}));
        sound = false;
      } else if (f.type == FIELD_NUMERIC && f.length > NUMERIC_FIELD_MAX) {
        problem(scn_, line_of("field %d is numeric with length %d (at most %d)", i, int{f.length}, NUMERIC_FIELD_MAX));
      }
      if (f.offset != running) {
        problem(scn_, line_of("field %d at record offset %d, the fields before it end at %ld", i, int{f.offset},
                             running));
        sound = false;
      }
      if (!on_form(f.name_row, f.name_col))
        problem(scn_, line_of("field %d: its name is off the form (row %d, column %d)", i, int{f.name_row},
                             int{f.name_col}));
      if (!on_form(f.data_row, f.data_col))
        problem(scn_, line_of("field %d: its data is off the form (row %d, column %d)", i, int{f.data_row},
                             int{f.data_col}));
      // A negative length adds nothing. The sum follows the lengths and not the stated offsets, so
      // one wrong offset does not make the fields after it look wrong.
      running += std::max<int>(f.length, 0);
      form_.fields.push_back(f);
    }
    // i equals n only if the loop met no early end, so a table already reported as too short is
    // not reported again.
    if (i == n && n < defs_held && def_at(n).page != 0)
      problem(scn_, line_of("entry %d after the last field is not the end of the table", n));
    // A layout whose sum exceeds 32767 is not used for judging records or keys.
    if (running > INT16_MAX) sound = false;
    const int texts_held = static_cast<int>(text_got / FIELD_TEXT_BYTES);
    for (int k = 0; k < n && k < texts_held; ++k) {
      const uint8_t* slot = text.data() + FIELD_TEXT_BYTES * static_cast<size_t>(k);
      // A slot without a NUL would let a reader of the string run on into the next one.
      if (std::memchr(slot, 0, FIELD_TEXT_BYTES) == nullptr)
        problem(scn_, line_of("text of entry %d has no end within its slot", k));
    }
    form_.loaded = true;
    form_.layout_sound = sound;
    form_.layout_size = running;
  }

  static bool on_form(int row, int column) {
    return row >= FIRST_FORM_ROW && row <= LAST_FORM_ROW && column >= 0 && column <= LAST_FORM_COLUMN;
  }

  // ---- Overlays --------------------------------------------------------------

  void check_overlays() {
    for (int page = 1; page <= OVERLAY_PAGES; ++page) {
      const std::string name = overlay_file_name(drive_, base_, page);
      ReadOnlyFile ov(host_, name);
      // Overlays are optional, page by page.
      if (ov.state() == ReadOnlyFile::State::missing) continue;
      std::array<uint8_t, OVERLAY_BYTES> image{};
      size_t got = 0;
      if (ov.state() != ReadOnlyFile::State::open || !ov.read(0, image.data(), image.size(), got)) {
        unreadable(name);
        return;
      }
      // Comes after the read, which accepts a shorter file; without this test the zeros left in
      // image would pass for row ends.
      if (ov.size() != static_cast<long>(OVERLAY_BYTES)) {
        problem(name, line_of("%ld bytes, an overlay holds %zu", ov.size(), OVERLAY_BYTES));
        continue;
      }
      for (int row = 0; row < OVERLAY_IMAGE_ROWS; ++row) {
        // The row's characters are followed by two bytes that must both be zero.
        const uint8_t* end = image.data() + row * OVERLAY_ROW_BYTES + OVERLAY_ROW_CHARS;
        if (end[0] != 0 || end[1] != 0) problem(name, line_of("row %d does not end after column 39", row));
      }
    }
  }

  // ---- Index -------------------------------------------------------------------

  // Decodes the index header before the pass over the records, which forms
  // the keys a current index must hold.
  void look_at_index_header() {
    ReadOnlyFile ndx(host_, ndx_);
    if (ndx.state() == ReadOnlyFile::State::missing) return;
    uint8_t bytes[INDEX_HEADER_SIZE] = {};
    size_t got = 0;
    if (ndx.state() != ReadOnlyFile::State::open || !ndx.read(0, bytes, sizeof bytes, got)) {
      // Only noted here; check_index reports it at the end, so that the record, chain and overlay
      // checks still run.
      index_unreadable_ = true;
      return;
    }
    if (got < sizeof bytes) {
      problem(ndx_, line_of("header incomplete (%ld bytes, %zu needed)", ndx.size(), sizeof bytes));
      return;
    }
    index_.header = decode_index_header(bytes);
    const IndexHeader& h = index_.header;
    // Without a usable form no key can be formed or judged; the form's
    // problems have been reported.
    if (!form_.loaded || !form_.layout_sound) return;
    // The name field may fill all 7 bytes with no terminator, so its length is given and the text
    // is then cut at the first NUL, if there is one.
    std::string owner(reinterpret_cast<const char*>(h.owner), 7);
    owner = owner.substr(0, owner.find('\0'));
    if (compare_names(owner, base_, 7) != 0) {
      problem(ndx_, line_of("index is for file \"%s\"", owner.c_str()));
      return;
    }
    // A null layout tells index_header_fault that the field cannot be used; field_ok later selects
    // the message that fits.
    const bool field_ok = key_field(h.index_field, index_.field);
    switch (index_header_fault(h, field_ok ? &index_.field : nullptr)) {
      case IndexHeaderFault::none:
        break;
      case IndexHeaderFault::old_numeric:
        problem(ndx_, line_of("numeric field %d with keys of %d bytes, not 8", int{h.index_field}, int{h.key_length}));
        return;
      case IndexHeaderFault::improper:
        problem(ndx_, field_ok ? line_of("header does not describe an index (key length %d, %d entries a block, "
                                        "%d blocks, %d keys)",
                                        int{h.key_length}, int{h.entries_per_block}, int{h.block_count},
                                        int{h.key_count})
                               : line_of("field %d cannot be indexed", int{h.index_field}));
        return;
    }
    index_.usable = true;
    // The eighth owner byte is not part of the name but carries the mark for an index that is out
    // of date.
    index_.current = h.owner[7] != INDEX_NOT_CURRENT_MARK;
    // Kept because this file object closes on return and check_index compares the size before
    // opening the file again.
    index_size_ = ndx.size();
  }

  // The index field's place in a record, from the form as read.
  bool key_field(int number, IndexFieldLayout& layout) const {
    if (!form_.loaded || !form_.layout_sound) return false;
    if (number < 1 || number >= static_cast<int>(form_.fields.size())) return false;
    const FieldDef& def = form_.fields[static_cast<size_t>(number)];
    // The first two bytes of a record hold its status word, so no key field may begin there; it
    // must also end within the record, or record_key would read past it.
    if (def.length < 1 || def.offset < 2 || def.offset + def.length > header_.record_size) return false;
    layout.type = def.type;
    layout.offset = def.offset;
    layout.size = def.length;
    return true;
  }

  void check_index() {
    // Comes before the test for a current index, since an index that could not be read was never
    // marked current and would be passed over silently.
    if (index_unreadable_) {
      unreadable(ndx_);
      return;
    }
    if (!index_.current) return;
    const IndexHeader& h = index_.header;
    const int epb = h.entries_per_block;
    const int kl = h.key_length;
    // An entry is a key and a two-byte record number. With 10 entries and 8-byte keys a block
    // takes 100 bytes, so 3 data blocks and the directory take 400 after the header. Extra bytes
    // at the end are not reported.
    const size_t block_size = static_cast<size_t>(epb) * (static_cast<size_t>(kl) + 2);
    const long needed = static_cast<long>(INDEX_HEADER_SIZE + (static_cast<size_t>(h.block_count) + 1) * block_size);
    if (index_size_ < needed) {
      problem(ndx_, line_of("%ld bytes, its header, directory and %d data block%s take %ld", index_size_,
                          int{h.block_count}, h.block_count == 1 ? "" : "s", needed));
      return;
    }
    ReadOnlyFile ndx(host_, ndx_);
    std::vector<uint8_t> bytes(static_cast<size_t>(needed));
    size_t got = 0;
    if (ndx.state() != ReadOnlyFile::State::open || !ndx.read(0, bytes.data(), bytes.size(), got) ||
        got < bytes.size()) {
      unreadable(ndx_);
      return;
    }
    // Block 0 is the directory and data blocks count from 1. The views point into bytes, which
    // must outlive them.
    auto block = [&](int b) {
      IndexBlock view;
      view.bytes = bytes.data() + INDEX_HEADER_SIZE + block_size * static_cast<size_t>(b);
      view.entries = epb;
      view.key_length = kl;
      return view;
    };
    const IndexBlock directory = block(0);
    std::vector<int> order;  // data blocks in key order
    if (index_directory_sound(h, directory)) {
      for (int d = 0; d < h.block_count; ++d) order.push_back(directory.record(d));
      if (order.size() == 1 && order[0] == 0) order[0] = 1;  // a new index: its one block not yet named
    } else {
      report_directory(h, directory);
      return;
    }

    std::vector<bool> keyed(records_held_ + 1u, false);
    const char type = index_.field.type;
    // Carried across block boundaries, so the last key of one block is also compared with the
    // first key of the next.
    const uint8_t* previous = nullptr;
    long keys = 0;
    for (size_t d = 0; d < order.size(); ++d) {
      const int b = order[d];
      const IndexBlock data = block(b);
      bool gap = false;
      int last = -1;
      for (int e = 0; e < epb; ++e) {
        if (!data.used(e)) {
          gap = true;
          continue;
        }
        // Used entries must stand together at the front of a block. Clearing the flag gives one
        // message per gap, however many entries follow it.
        if (gap) {
          problem(ndx_, line_of("block %d: entry %d follows an empty entry", b, e));
          gap = false;
        }
        last = e;
        ++keys;
        const unsigned r = data.record(e);
        const uint8_t* key = data.key(e);
        // Equal keys are allowed, as several records may share a value. Since previous moves on
        // even after a fault, the order 10, 50, 20, 30 draws a message only for 20.
        if (previous != nullptr && compare_sort_keys(previous, key, kl, type) > 0)
          problem(ndx_, line_of("block %d entry %d: the key of record %u is out of order", b, e, r));
        previous = key;
        check_key(r, key, b, e, keyed);
      }
      // An index without keys has one empty block that its directory does not name yet, which is
      // the one case where a block may be empty.
      const bool new_index = h.key_count == 0 && h.block_count == 1 && directory.record(0) == 0;
      if (last < 0) {
        if (!new_index) problem(ndx_, line_of("block %d holds no keys", b));
        continue;
      }
      if (new_index) {
        problem(ndx_, line_of("block %d holds keys the directory does not name", b));
      } else if (std::memcmp(directory.key(static_cast<int>(d)), data.key(last), static_cast<size_t>(kl)) != 0) {
        // A directory entry repeats the last key of its block, byte for byte.
        problem(ndx_, line_of("directory entry %zu does not hold the highest key of block %d", d, b));
      }
    }
    if (keys != h.key_count) problem(ndx_, line_of("header counts %d keys, the blocks hold %ld", int{h.key_count}, keys));
    unsigned missing = 0;
    unsigned first_missing = 0;
    // keyed was filled by check_key during the block walk, so a live record still unmarked has no
    // entry in the index. Status 0 stands for live.
    for (unsigned n = 1; n <= records_held_; ++n) {
      if (status_[n] != 0 || keyed[n]) continue;
      if (missing++ == 0) first_missing = n;
    }
    if (missing != 0)
      problem(ndx_, line_of("%u live record%s no key (the first is record %u)", missing,
                           missing == 1 ? " has" : "s have", first_missing));
  }

  // Checks one index entry against the notes on its record. The two range tests come first because
  // status_, keyed and keys_ reach only to records_held_.
  void check_key(unsigned r, const uint8_t* key, int b, int e, std::vector<bool>& keyed) {
    if (r > header_.record_count) {
      problem(ndx_, line_of("block %d entry %d: record %u is past the last record", b, e, r));
      return;
    }
    if (r > records_held_) {
      problem(ndx_, line_of("block %d entry %d: record %u is not in the file", b, e, r));
      return;
    }
    if (status_[r] != 0) {
      problem(ndx_, line_of("block %d entry %d: record %u is not live", b, e, r));
      return;
    }
    // A second entry for a record is reported as such and its key is not compared.
    if (keyed[r]) {
      problem(ndx_, line_of("block %d entry %d: record %u has a second key", b, e, r));
      return;
    }
    // Marked before the comparison, so a record with a wrong key is not also counted as having
    // none.
    keyed[r] = true;
    const std::string& want = keys_[r];
    if (want.size() != static_cast<size_t>(index_.header.key_length) ||
        std::memcmp(want.data(), key, want.size()) != 0)
      problem(ndx_, line_of("block %d entry %d: the key does not match record %u", b, e, r));
  }

  // Called once index_directory_sound has refused the directory, to find out why: the first
  // block_count entries should name each data block once, and the rest should be empty.
  void report_directory(const IndexHeader& h, const IndexBlock& directory) {
    std::vector<bool> named(static_cast<size_t>(h.block_count) + 1, false);
    bool told = false;
    for (int i = 0; i < directory.entries; ++i) {
      const unsigned b = directory.record(i);
      if (b == 0) {
        // An empty entry is a finding only within the counted blocks; with 3 blocks, entries 0 to
        // 2 must be filled.
        if (i < h.block_count) {
          problem(ndx_, line_of("directory entry %d is empty, the header counts %d blocks", i, int{h.block_count}));
          told = true;
        }
        continue;
      }
      // The test on b also protects named, which has positions only up to block_count.
      if (i >= h.block_count || b > static_cast<unsigned>(h.block_count)) {
        problem(ndx_, line_of("directory entry %d names block %u, the header counts %d", i, b, int{h.block_count}));
        told = true;
      } else if (named[b]) {
        problem(ndx_, line_of("directory names block %u twice", b));
        told = true;
      } else {
        named[b] = true;
      }
    }
    // Ensures at least one finding when the directory was refused for a reason this loop does not
    // recognise.
    if (!told) problem(ndx_, "the directory does not match the header");
  }

  Host& host_;
  std::string drive_;
  std::string base_;
  std::string fil_, scn_, ndx_;
  FileSetCheck result_;

  FileHeader header_;
  // The smaller of the header's count and the whole records in the file; it bounds every lookup by
  // record number.
  unsigned records_held_ = 0;
  std::vector<uint16_t> status_;      // status word of records 1..records_held_
  std::vector<std::string> keys_;     // the key each live record should have
  FormFacts form_;
  IndexFacts index_;
  long index_size_ = 0;
  bool index_unreadable_ = false;
};

}  // namespace

// Builds a new Checker for each call, so no findings carry over from one file set to the next.
FileSetCheck verify_file_set(Host& host, const std::string& drive, const std::string& base_name) {
  return Checker(host, drive, base_name).run();
}

}  // namespace ldg
