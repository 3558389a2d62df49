// The index walk. The rules and the reasons behind the choices are in
// docs/search.md ("Through the index").
#include "index/index_search.h"

#include <algorithm>
#include <cstring>

#include "console/prompts.h"
#include "index/index_file.h"
#include "index/keys.h"

namespace ldg {
namespace {

// The criterion texts in the form the stored keys compare with: the text
// itself for a text index, the 8-byte double for a numeric one.
struct KeyForm {
  int key_length = 0;
  char type = FIELD_TEXT;
  bool numeric = false;
  int field_size = 0;

  std::string pattern(const std::string& text) const {
    if (!numeric) return text;
    uint8_t key[NUMERIC_KEY_LENGTH];
    encode_number_key(parse_number(text.c_str(), field_size), key);
    return std::string(reinterpret_cast<const char*>(key), sizeof key);
  }
  bool test(const uint8_t* key, const std::string& pattern, int op) const {
    if (key == nullptr) return false;
    return compare_key(reinterpret_cast<const char*>(key), pattern.c_str(), op, key_length, type, numeric);
  }
};

// The test an entry's key must pass for each index operator.
int entry_test(int op) {
  switch (op) {
    case SEARCH_BT: return OP_GT;
    case SEARCH_BE: return OP_GE;
    case SEARCH_OR: return OP_EQ;
    default: return op;
  }
}

// One walk over the blocks for criterion `low` (and the upper limit `high`
// of BT and BE). Entries that also meet `passed` (the first criterion of an
// OR, in its second walk) count as matches but are not handed on.
IndexSearchStatus walk(const KeyForm& form, int op, const std::string& low, const std::string& high,
                       const std::string* passed, const IndexVisitor& visit, IndexSearchResult& result) {
  const bool criterion = op != OP_NONE;
  const int test = entry_test(op);
  int r = 0;
  int previous_matches = 1;
  bool go_on = true;
  while (go_on) {
    const IndexBlock directory = index_directory();
    const int blocks = std::min<int>(index_header().block_count, directory.entries);

    if (op == SEARCH_EQ || op == SEARCH_GE || op == SEARCH_BE || op == SEARCH_OR) {
      while (r < blocks && form.test(directory.key(r), low, OP_LT)) ++r;
    } else if (op == SEARCH_GT || op == SEARCH_BT) {
      while (r < blocks && form.test(directory.key(r), low, OP_LE)) ++r;
    }
    if (r >= blocks) break;
    if ((op == SEARCH_LT || op == SEARCH_LE) && form.test(directory.key(r), low, OP_GT)) go_on = false;

    // Matches lie together in key order: after a block without one there
    // are no more to come, so the walk ends one block after the last block
    // with a match.
    if (previous_matches == 0 && criterion) break;

    const int block_number = directory.record(r);
    ++r;
    ++result.blocks_read;
    IndexBlock block = get_index_block(block_number);
    if (!block) {
      show_error(PLACE_INDEX_SEARCH, "Index search error. ");
      return IndexSearchStatus::error;
    }

    int matches = 0;
    for (int i = 0; i < block.entries && block.used(i); ++i) {
      if (!form.test(block.key(i), low, test)) continue;
      if (op == SEARCH_BT && !form.test(block.key(i), high, OP_LT)) break;
      if (op == SEARCH_BE && !form.test(block.key(i), high, OP_LE)) break;
      ++matches;
      if (passed != nullptr && form.test(block.key(i), *passed, OP_EQ)) continue;

      const uint16_t record = block.record(i);
      const IndexVisit answer = visit(record);
      if (answer == IndexVisit::end_block) break;
      if (answer == IndexVisit::stop || answer == IndexVisit::found) {
        result.record = record;
        return answer == IndexVisit::stop ? IndexSearchStatus::stopped : IndexSearchStatus::found;
      }
      // The action may have read or written index blocks (an undelete that
      // split a block reloads the index): look at the block afresh, and
      // when the entry now names another record the walk cannot go on
      // safely in this order.
      block = held_index_block(block_number);
      if (!block) block = get_index_block(block_number);
      if (!block || block.record(i) != record) return IndexSearchStatus::complete;
    }
    previous_matches = matches;
  }
  return IndexSearchStatus::complete;
}

}  // namespace

IndexSearchResult search_index(const IndexSearchRequest& request, const IndexVisitor& visit) {
  IndexSearchResult result;
  if (!index_active()) return result;
  const IndexHeader header = index_header();
  IndexFieldLayout field;
  if (!index_field_layout(header.index_field, field) || header.key_length < 1) return result;

  KeyForm form;
  form.key_length = header.key_length;
  form.type = field.type;
  form.numeric = field.type == FIELD_NUMERIC;
  form.field_size = field.size;
  if (form.numeric && form.key_length != NUMERIC_KEY_LENGTH) return result;

  if (!request.merge_mode) show_message("Searching index...");

  // Texts as typed, cut at their first NUL; the keys compare over the key
  // length only.
  const auto text = [](const std::string& s) { return s.substr(0, std::min(s.find('\0'), s.size())); };
  const std::string low_text = text(request.low);
  const std::string high_text = text(request.high);
  const std::string low = form.pattern(low_text);
  const std::string high = form.pattern(high_text);

  const bool second_walk = request.op == SEARCH_OR && !high_text.empty();
  const int first_op = request.op == SEARCH_OR ? SEARCH_EQ : request.op;
  result.status = walk(form, first_op, low, high, nullptr, visit, result);
  if (result.status == IndexSearchStatus::complete && second_walk)
    result.status = walk(form, SEARCH_EQ, high, high, &low, visit, result);
  return result;
}

}  // namespace ldg
