// Walking the active index for the records whose key meets the first search
// criterion: the directory tells which data blocks can hold matches, and
// only the records of matching entries are handed on. The search of
// View/Edit (view/search.h) tests the other criteria and acts on each
// record; ASCII merge uses the same walk to fetch the first match.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ldg {

// Operator numbers of the search keyword table "NE EQ GT GE LT LE BT BE &&
// OR" (0..9). 0..5 are the comparison codes of index/keys.h (OP_NE..OP_LE).
constexpr int SEARCH_NE = 0;
constexpr int SEARCH_EQ = 1;
constexpr int SEARCH_GT = 2;
constexpr int SEARCH_GE = 3;
constexpr int SEARCH_LT = 4;
constexpr int SEARCH_LE = 5;
constexpr int SEARCH_BT = 6;
constexpr int SEARCH_BE = 7;
constexpr int SEARCH_AND = 8;
constexpr int SEARCH_OR = 9;
constexpr int SEARCH_OPERATOR_COUNT = 10;

constexpr int PLACE_INDEX_SEARCH = 33;  // "Index search error. "

// What the walk is asked to find. `low` is the criterion of the index field
// (image 1), `high` its second criterion (image 2: the upper limit of BT
// and BE, the OR criterion); both are the field's text as typed, NUL ending
// it early. op is one of SEARCH_EQ..SEARCH_BE, SEARCH_OR, or OP_NONE (every
// entry qualifies). An OR whose second criterion is empty walks once.
struct IndexSearchRequest {
  int op = SEARCH_EQ;
  std::string low;
  std::string high;
  bool merge_mode = false;  // no "Searching index..."; the caller stops at the first find
};

// The visitor's answer for one entry whose key met the index criterion.
enum class IndexVisit {
  next,       // go on with the next entry
  end_block,  // the record could not be read: the rest of this block is passed over
  stop,       // the found-record action asked to stop
  found,      // merge mode: this is the record wanted
};

enum class IndexSearchStatus { complete, stopped, found, error };

struct IndexSearchResult {
  IndexSearchStatus status = IndexSearchStatus::complete;
  uint16_t record = 0;  // the record of `found` (and of `stopped`)
  int blocks_read = 0;  // data blocks asked for (get_index_block calls)
};

using IndexVisitor = std::function<IndexVisit(uint16_t record_number)>;

// Walks the active index in key order (equal keys in the order they were
// inserted) and calls `visit` for every entry whose key meets the request;
// with OR a second walk follows for `high`, passing over the entries that
// also meet `low`, so no record is handed on twice for one key. When the
// entry visited no longer names the same record after `visit` returned
// (the action changed the index under the walk), the walk ends. A data
// block that cannot be had ends the search with error 33 (status error).
// Without an active index nothing is visited (status complete).
IndexSearchResult search_index(const IndexSearchRequest& request, const IndexVisitor& visit);

}  // namespace ldg
