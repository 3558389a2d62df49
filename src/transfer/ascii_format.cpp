#include "transfer/ascii_format.h"

#include <algorithm>
#include <cstring>

namespace ldg {
namespace {

// A delimiter inside text is written doubled and read back as one, so
// that every exported file loads again. A delimiter that is also the field
// break cannot be told from it that way; such files keep the old form.
bool doubles_delimiter(const BreakChars& chars) {
  return chars.delimiter != 0 && chars.delimiter != chars.field_break;
}

bool numeric_char(uint8_t c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

}  // namespace

void format_field(const BreakChars& chars, const TransferField& field, const uint8_t* record, size_t size,
                  bool more_follow, std::string& out) {
  const bool quoted = field.type == 'A' && chars.delimiter != 0;
  const char delimiter = static_cast<char>(chars.delimiter);
  if (quoted) out += delimiter;
  size_t written = 0;
  if (field.offset >= 0 && field.length > 0 && static_cast<size_t>(field.offset) < size) {
    const size_t end = std::min(size, static_cast<size_t>(field.offset) + static_cast<size_t>(field.length));
    const uint8_t* text = record + field.offset;
    // The text ends at its first NUL.
    size_t length = end - static_cast<size_t>(field.offset);
    if (const void* nul = std::memchr(text, 0, length)) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
    if (field.type == 'N') {
      // Runs of digits, points and minus signs; anything else is left out.
      for (size_t i = 0; i < length;) {
        size_t run = i;
        while (run < length && numeric_char(text[run])) ++run;
        out.append(reinterpret_cast<const char*>(text) + i, run - i);
        written += run - i;
        for (i = run; i < length && !numeric_char(text[i]);) ++i;
      }
    } else {
      const char* from = reinterpret_cast<const char*>(text);
      if (quoted && doubles_delimiter(chars)) {
        // Copied a run at a time up to each delimiter, which goes out twice.
        for (size_t at = 0; at < length;) {
          const void* hit = std::memchr(from + at, chars.delimiter, length - at);
          const size_t run = hit == nullptr ? length - at : static_cast<size_t>(static_cast<const char*>(hit) - from) - at;
          out.append(from + at, run);
          at += run;
          if (at < length) {
            out += delimiter;
            out += delimiter;
            ++at;
          }
        }
      } else {
        out.append(from, length);
      }
      written = length;
    }
  }
  if (quoted) out += delimiter;
  if (chars.field_break != 0) {
    if (chars.field_break == LF && chars.lf_only == 0 && more_follow) out += static_cast<char>(CR);
    out += static_cast<char>(chars.field_break);
  } else if (chars.delimiter == 0 && field.length > 0 && written < static_cast<size_t>(field.length)) {
    out.append(static_cast<size_t>(field.length) - written, '\0');
  }
}

void format_record_break(const BreakChars& chars, std::string& out) {
  if (chars.record_break == 0) return;
  if (chars.record_break == LF && chars.lf_only == 0) out += static_cast<char>(CR);
  out += static_cast<char>(chars.record_break);
}

size_t MemorySource::fill(uint8_t* buffer, size_t capacity) {
  const size_t n = std::min(capacity, bytes_.size() - at_);
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  return n;
}

size_t HostFileSource::fill(uint8_t* buffer, size_t capacity) {
  if (failed_ || handle_ == NO_FILE) return 0;
  const long n = host().read(handle_, buffer, capacity);
  if (n < 0) {
    failed_ = true;
    return 0;
  }
  return static_cast<size_t>(n);
}

namespace {

// Receives the bytes of one item, never more than the field's length.
struct ItemSink {
  uint8_t* destination;
  size_t length;
  size_t stored = 0;

  bool after_nul = false;  // a NUL byte of data came before (delimited form)

  void put(int c) {
    if (destination != nullptr && stored < length) destination[stored++] = static_cast<uint8_t>(c);
  }
  // A data byte of a delimited item. A field's text ends at its first NUL
  // (the rest is padding), so text after a NUL would lie hidden in the
  // record: invisible on the form, lost on the next export, yet part of
  // searches and keys. As in the fixed-length form, a NUL may only be
  // followed by NULs; false for any other byte after one that would be
  // stored (bytes past the field's length, or of a skipped item, hide
  // nothing).
  bool put_data(int c) {
    if (destination == nullptr || stored >= length) return true;
    if (after_nul && c != 0) return false;
    if (c == 0) after_nul = true;
    put(c);
    return true;
  }
  // Forgets what was stored (the blanks before a quoted item).
  void drop_all() {
    if (destination != nullptr) std::memset(destination, 0, stored);
    stored = 0;
    after_nul = false;
  }
};

int bad_after_nul(int c, ItemFault* fault) {
  if (fault != nullptr) *fault = ItemFault{true, 0, c};
  return ITEM_BAD;
}

// After a CR that is not data: with an LF record break a CR LF pair is the
// line end, as files written with CR LF line ends have it.
int end_after_cr(ByteSource& in, const BreakChars& chars) {
  if (chars.record_break == LF && in.peek() == LF) {
    in.get();
    return LF;
  }
  return ITEM_DONE;
}

int read_fixed(ByteSource& in, const BreakChars& chars, ItemSink& sink, ItemFault* fault) {
  bool after_nul = false;
  for (size_t i = 0; i < sink.length; ++i) {
    const int c = in.get();
    if (c < 0) return ITEM_END_OF_FILE;
    if (chars.record_break != 0 && c == chars.record_break) return chars.record_break;
    if (c == CR && chars.record_break == LF) return end_after_cr(in, chars);
    if (after_nul && c != 0) {
      if (fault != nullptr) *fault = ItemFault{true, 0, c};
      return ITEM_BAD;
    }
    if (c == 0) after_nul = true;
    sink.put(c);
  }
  return ITEM_DONE;
}

int read_delimited(ByteSource& in, const BreakChars& chars, char type, ItemSink& sink, ItemFault* fault) {
  const int delimiter = chars.delimiter;
  const bool keeps_unquoted = type != 'A' || delimiter == 0;
  bool in_quotes = false;
  for (;;) {
    const int c = in.get();
    if (c < 0) return ITEM_END_OF_FILE;
    if (chars.record_break != 0 && c == chars.record_break) return chars.record_break;
    if (c == delimiter) {
      if (!in_quotes) {
        in_quotes = true;
        // Bytes before the opening delimiter (blanks) are not part of the text.
        if (!keeps_unquoted) sink.drop_all();
        continue;
      }
      const int next = in.peek();
      if (next == delimiter && doubles_delimiter(chars)) {
        in.get();
        if (!sink.put_data(c)) return bad_after_nul(c, fault);
        continue;
      }
      if (next < 0) return ITEM_END_OF_FILE;
      if (next == chars.field_break) {
        in.get();
        return ITEM_DONE;
      }
      if (chars.record_break != 0 && next == chars.record_break) {
        in.get();
        return chars.record_break;
      }
      if (next == CR && chars.record_break == LF) {
        in.get();
        return end_after_cr(in, chars);
      }
      if (fault != nullptr) *fault = ItemFault{false, delimiter, next};
      return ITEM_BAD;
    }
    if (in_quotes) {
      if (!sink.put_data(c)) return bad_after_nul(c, fault);
      continue;
    }
    if (c == chars.field_break) return ITEM_DONE;
    if (c == CR && chars.record_break == LF && in.peek() == LF) {
      in.get();
      return LF;
    }
    if (c == CR && chars.field_break == LF) continue;
    // An alphanumeric item that never opens quotes keeps its bytes: plain
    // words left unquoted by other programs load as written.
    if (!sink.put_data(c)) return bad_after_nul(c, fault);
  }
}

}  // namespace

int read_data_item(ByteSource& in, const BreakChars& chars, const TransferField& field, uint8_t* destination,
                   bool merging, ItemFault* fault) {
  const size_t length = field.length > 0 ? static_cast<size_t>(field.length) : 0;
  ItemSink sink{field.number == -1 ? nullptr : destination, length};
  if (chars.field_break == 0) return read_fixed(in, chars, sink, fault);
  int result = read_delimited(in, chars, field.type, sink, fault);
  // When the field break is the record break character (line breaks for
  // both), every break within a line separates fields; the record's own
  // break follows its last field and is passed over by the caller.
  if (chars.field_break == chars.record_break && result == chars.record_break) result = ITEM_DONE;
  if (merging && sink.destination != nullptr && result != ITEM_BAD && sink.stored < length)
    std::memset(sink.destination + sink.stored, 0, length - sink.stored);
  return result;
}

}  // namespace ldg
