/*
 * Turns what was typed into the two record images into tests of single records.
 * build_criteria_list picks the filled fields, and each resulting entry is tested through
 * compare_key with one or two comparison codes derived from its operator. The count can be had by
 * two routes: count_criteria_met goes back to the images for each record, while PreparedCriteria
 * resolves codes, pointers and prefixes once and reuses them. A change to the operator rules
 * belongs in both criterion_met and count_met, or the two routes disagree.
 */
#include "view/search_criteria.h"

#include <algorithm>
#include <cctype>

#include "index/keys.h"
#include "core/settings.h"

namespace ldg {

int search_keyword_index(const std::string& text) {
  if (text.size() != 2) return -1;
  for (int op = 0; op < SEARCH_OPERATOR_COUNT; ++op) {
    // Entry op starts at byte 3 * op: "be" matches at byte 21 and gives 7.
    const char* k = SEARCH_KEYWORDS + 3 * op;
    if (std::toupper(static_cast<unsigned char>(text[0])) == k[0] &&
        std::toupper(static_cast<unsigned char>(text[1])) == k[1])
      return op;
  }
  return -1;
}

std::string search_keyword(int op) {
  if (op < 0 || op >= SEARCH_OPERATOR_COUNT) op = SEARCH_EQ;
  return std::string(SEARCH_KEYWORDS + 3 * op, 2);
}

int first_test_code(int op) {
  // && is number 8, and 8 & 3 would give 0, the code of NE, hence its own case. BT (6) gives 2,
  // GT; BE (7) gives 3, GE; OR (9) gives 1, EQ.
  if (op == SEARCH_AND) return OP_EQ;
  return op <= SEARCH_LE ? op : (op & 3);
}

// BT: 6 & 5 = 4, LT; BE: 7 & 5 = 5, LE; OR: 9 & 5 = 1, EQ.
int second_test_code(int op) { return op == SEARCH_AND ? OP_EQ : (op & 5); }

SearchCriteria& search_criteria() {
  static SearchCriteria criteria;
  return criteria;
}

void clear_search_criteria(size_t record_size, int field_entries) {
  SearchCriteria& c = search_criteria();
  c.image1.assign(record_size, 0);
  c.image2.assign(record_size, 0);
  c.operators.assign(static_cast<size_t>(std::max(field_entries, 1)), SEARCH_EQ);
  c.required_matches = 0;
}

namespace {

// Offsets below 2 belong to the status word. A field of 10 bytes at offset 2 needs images of at
// least 12 bytes.
bool inside(const CriterionField& f, size_t size) {
  return f.size > 0 && f.offset >= 2 && static_cast<size_t>(f.offset) + static_cast<size_t>(f.size) <= size;
}

bool test(const Criterion& c, const uint8_t* value, const uint8_t* pattern, int code) {
  return compare_key(reinterpret_cast<const char*>(value), reinterpret_cast<const char*>(pattern), code, c.size,
                     c.type);
}

}  // namespace

std::vector<Criterion> build_criteria_list(const SearchCriteria& criteria, const std::vector<CriterionField>& fields,
                                           int index_field) {
  std::vector<Criterion> list;
  const size_t size = std::min(criteria.image1.size(), criteria.image2.size());
  for (size_t i = 1; i < fields.size(); ++i) {
    const CriterionField& f = fields[i];
    // The first byte of image 1 alone decides: a field with only a second criterion typed gets no
    // entry.
    if (!inside(f, size) || criteria.image1[static_cast<size_t>(f.offset)] == 0) continue;
    Criterion c;
    c.field = static_cast<int>(i);
    c.type = f.type;
    c.offset = f.offset;
    c.size = f.size;
    c.op = i < criteria.operators.size() ? criteria.operators[i] : SEARCH_EQ;
    if (c.op < 0 || c.op >= SEARCH_OPERATOR_COUNT) c.op = SEARCH_EQ;
    list.push_back(c);
  }
  // A swap, not a shift: fields 2, 5, 7 with index field 7 become 7, 5, 2.
  for (size_t k = 1; k < list.size() && index_field > 0; ++k)
    if (list[k].field == index_field) std::swap(list[0], list[k]);
  return list;
}

bool criterion_met(const Criterion& c, const SearchCriteria& criteria, const uint8_t* record, size_t record_size) {
  const size_t end = static_cast<size_t>(c.offset) + static_cast<size_t>(c.size);
  // Checked before any pointer is formed, since a record may be shorter than the images; such a
  // criterion counts as not met.
  if (record == nullptr || c.size <= 0 || c.offset < 0 || end > record_size || end > criteria.image1.size() ||
      end > criteria.image2.size())
    return false;
  const uint8_t* value = record + c.offset;
  const uint8_t* c1 = criteria.image1.data() + c.offset;
  const uint8_t* c2 = criteria.image2.data() + c.offset;
  const bool first = test(c, value, c1, first_test_code(c.op));
  switch (c.op) {
    case SEARCH_BT:
    case SEARCH_BE:
      return first && test(c, value, c2, second_test_code(c.op));
    case SEARCH_AND:
      // An empty second criterion must not decide the result: it counts as met here and as not met
      // under OR.
      return first && (c2[0] == 0 || test(c, value, c2, OP_EQ));
    case SEARCH_OR:
      return first || (c2[0] != 0 && test(c, value, c2, OP_EQ));
    default:
      return first;
  }
}

namespace {

// Whether a text criterion is a plain prefix followed by '*' inside the
// field, tested under EQ, with leading blanks counting: compare_key then
// matches exactly the values that begin with the prefix (letters a-z
// folded to A-Z). `prefix` gets the folded prefix.
template <typename Test>
bool prefix_pattern(const Test& t, std::string& prefix) {
  // The setting is read when the criteria are prepared, so changing it later does not alter a
  // prefix test already chosen.
  if (t.type != FIELD_TEXT || t.first_code != OP_EQ || settings().ignore_initial_spaces) return false;
  if (t.op != SEARCH_EQ && t.op != SEARCH_AND && t.op != SEARCH_OR) return false;
  const char* p = t.c1;
  int star = 0;
  while (star < t.size && p[star] != '\0' && p[star] != '*') ++star;
  // A pattern without a star, or with nothing before it, is left to compare_key.
  if (star == 0 || star >= t.size || p[star] != '*') return false;
  prefix.clear();
  for (int k = 0; k < star; ++k) {
    const uint8_t b = static_cast<uint8_t>(p[k]);
    // These two bytes rule out a plain byte comparison. The prefix may be partly filled by now, so
    // it counts only after a true result.
    if (b == '?' || b == '@') return false;
    prefix.push_back(static_cast<char>(fold_key_byte(b)));
  }
  return true;
}

// Makes no length check: the star lies inside the field, so the prefix is shorter than the field
// whose end the caller has checked.
inline bool has_prefix(const char* value, const std::string& prefix) {
  const char* p = prefix.data();
  const size_t n = prefix.size();
  for (size_t k = 0; k < n; ++k)
    if (fold_key_byte(static_cast<uint8_t>(value[k])) != static_cast<uint8_t>(p[k])) return false;
  return true;
}

}  // namespace

// Keeps pointers into the images, so `criteria` must outlive this object and its images must not
// be resized or reassigned meanwhile; clear_search_criteria does reassign them.
PreparedCriteria::PreparedCriteria(const std::vector<Criterion>& list, size_t from, const SearchCriteria& criteria) {
  for (size_t k = from; k < list.size(); ++k) {
    const Criterion& c = list[k];
    const size_t end = static_cast<size_t>(c.offset) + static_cast<size_t>(c.size);
    Test t{};
    t.offset = c.offset;
    t.size = c.size;
    t.type = c.type;
    t.op = c.op;
    t.first_code = first_test_code(c.op);
    t.second_code = second_test_code(c.op);
    if (c.size <= 0 || c.offset < 0 || end > criteria.image1.size() || end > criteria.image2.size()) {
      t.end = -1;  // never met, as criterion_met has it
    } else {
      t.end = static_cast<int>(end);
      t.c1 = reinterpret_cast<const char*>(criteria.image1.data() + c.offset);
      t.c2 = reinterpret_cast<const char*>(criteria.image2.data() + c.offset);
      t.prefix_only = prefix_pattern(t, t.prefix);
    }
    tests_.push_back(t);
  }
}

int PreparedCriteria::count_met(const uint8_t* record, size_t record_size, bool all) const {
  int met = 0;
  if (record == nullptr) return 0;
  for (const Test& t : tests_) {
    bool ok = false;
    // prefix_only is set only where `end` is valid, so the cast never sees -1.
    if (t.prefix_only && t.op == SEARCH_EQ && static_cast<size_t>(t.end) <= record_size) {
      // The usual case of a scan, kept short: most values differ at once.
      ok = has_prefix(reinterpret_cast<const char*>(record + t.offset), t.prefix);
    } else if (t.end >= 0 && static_cast<size_t>(t.end) <= record_size) {
      const char* v = reinterpret_cast<const char*>(record + t.offset);
      // Under && and OR the prefix replaces just the first test; the second still goes through
      // compare_key.
      const bool first = t.prefix_only ? has_prefix(v, t.prefix) : compare_key(v, t.c1, t.first_code, t.size, t.type);
      switch (t.op) {
        case SEARCH_BT:
        case SEARCH_BE:
          ok = first && compare_key(v, t.c2, t.second_code, t.size, t.type);
          break;
        case SEARCH_AND:
          ok = first && (t.c2[0] == 0 || compare_key(v, t.c2, OP_EQ, t.size, t.type));
          break;
        case SEARCH_OR:
          ok = first || (t.c2[0] != 0 && compare_key(v, t.c2, OP_EQ, t.size, t.type));
          break;
        default:
          ok = first;
          break;
      }
    }
    if (ok) {
      ++met;
    } else if (!all) {
      // The result is then the number of criteria met before the first failure; it equals the
      // number tested only when all were met.
      break;
    }
  }
  return met;
}

int count_criteria_met(const std::vector<Criterion>& list, size_t from, const SearchCriteria& criteria,
                       const uint8_t* record, size_t record_size, bool all) {
  int met = 0;
  for (size_t k = from; k < list.size(); ++k) {
    if (criterion_met(list[k], criteria, record, record_size)) {
      ++met;
    } else if (!all) {
      break;
    }
  }
  return met;
}

}  // namespace ldg
