// The index search, the sequential scan and a reference filter written here
// from the operator table must select the same records: the index in key
// order (equal keys in the order they were added), the scan in record
// order, deleted records never. Random file sets and criteria, fixed seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "index/keys.h"
#include "view/search_env.h"

namespace ldg {
namespace {

using test::SearchTest;

const char* const WORDS[] = {"smith", "smi", "smile", "smithson", "smyth", "jones", "johnson", "abc",
                             "ab",    "lee", "brown", "browne",   "zz",    "a",     "b",       "c",
                             "d",     "bd",  "cat",   "mit",      "schmidt", "robert", "rupert"};

const char* const NUMBERS[] = {"0", "1", "10", "15", "20", "-5", "1,000", "1000", "12.5", "12abc", "-0", "250",
                               "99", "7", "-12.25", "3,5", "300"};

std::string pick(std::mt19937& rng, const char* const* list, size_t count) {
  return list[std::uniform_int_distribution<size_t>(0, count - 1)(rng)];
}

bool chance(std::mt19937& rng, int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; }

std::string random_case(std::mt19937& rng, std::string s) {
  const int mode = std::uniform_int_distribution<int>(0, 2)(rng);
  for (char& ch : s) {
    if (mode == 1 || (mode == 2 && chance(rng, 50))) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return s;
}

std::string random_name(std::mt19937& rng) {
  if (chance(rng, 10)) return "";
  std::string s = random_case(rng, pick(rng, WORDS, std::size(WORDS)));
  if (chance(rng, 10)) s = std::string(static_cast<size_t>(std::uniform_int_distribution<int>(1, 2)(rng)), ' ') + s;
  if (chance(rng, 15)) s += random_case(rng, pick(rng, WORDS, std::size(WORDS)));
  return s.substr(0, test::NAME_SIZE);
}

std::string random_number(std::mt19937& rng) {
  if (chance(rng, 8)) return "";
  return pick(rng, NUMBERS, std::size(NUMBERS));
}

// A criterion text for a text field: prefixes with and without "*",
// infixes, "?" and "@" patterns, "*" alone.
std::string random_text_pattern(std::mt19937& rng) {
  std::string w = random_case(rng, pick(rng, WORDS, std::size(WORDS)));
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0: return w.substr(0, 2) + "*";
    case 1: return "*" + w.substr(w.size() > 1 ? 1 : 0);
    case 2: return "*" + w.substr(0, 2) + "*";
    case 3: {
      std::string q = w;
      q[q.size() / 2] = '?';
      return q;
    }
    case 4: return "@" + w;
    case 5: return "*";
    case 6: return w.substr(0, 1);
    default: return w;
  }
}

std::string random_number_pattern(std::mt19937& rng) {
  if (chance(rng, 8)) return "*";
  return pick(rng, NUMBERS, std::size(NUMBERS));
}

struct Field {
  int number, offset, size;
  char type;
};
const Field FIELDS[] = {{test::NAME_FIELD, test::NAME_OFFSET, test::NAME_SIZE, 'A'},
                        {test::AMOUNT_FIELD, test::AMOUNT_OFFSET, test::AMOUNT_SIZE, 'N'},
                        {test::TOTAL_FIELD, test::TOTAL_OFFSET, test::TOTAL_SIZE, 'C'}};

struct Crit {
  Field field;
  std::string c1, c2;
  int op;
};

// The operator table, as the users' documentation gives it.
bool test_one(const uint8_t* record, const Crit& c) {
  const char* v = reinterpret_cast<const char*>(record + c.field.offset);
  const auto t = [&](const std::string& p, int code) { return compare_key(v, p.c_str(), code, c.field.size, c.field.type); };
  switch (c.op) {
    case SEARCH_BT: return t(c.c1, OP_GT) && t(c.c2, OP_LT);
    case SEARCH_BE: return t(c.c1, OP_GE) && t(c.c2, OP_LE);
    case SEARCH_AND: return t(c.c1, OP_EQ) && (c.c2.empty() || t(c.c2, OP_EQ));
    case SEARCH_OR: return t(c.c1, OP_EQ) || (!c.c2.empty() && t(c.c2, OP_EQ));
    default: return t(c.c1, c.op);
  }
}

// The key order of the index for one record: folded text bytes over the
// key length (an empty field stored with a leading blank), or the number.
struct OrderKey {
  std::string text;
  double number = 0;
};
OrderKey order_key(const uint8_t* record, const Field& f) {
  OrderKey k;
  if (f.type == 'N') {
    k.number = parse_number(reinterpret_cast<const char*>(record + f.offset), f.size);
    return k;
  }
  k.text.assign(reinterpret_cast<const char*>(record + f.offset), static_cast<size_t>(f.size));
  if (k.text[0] == '\0') k.text[0] = ' ';
  for (char& ch : k.text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return k;
}

class SearchModelTest : public SearchTest {
 protected:
  void run_seed(unsigned seed, int index_kind, int trials) {
    std::mt19937 rng(seed);
    source.records.clear();
    const int count = std::uniform_int_distribution<int>(200, 320)(rng);
    for (int i = 0; i < count; ++i) {
      const uint16_t status = chance(rng, 8) ? static_cast<uint16_t>(0x8000) : 0;
      source.records.push_back(make(random_name(rng), random_number(rng), random_number(rng).substr(0, 6), status));
    }
    const Field index_field = index_kind == 0 ? FIELDS[0] : FIELDS[1];
    index_records(index_field.number, index_kind == 0 ? test::NAME_SIZE : NUMERIC_KEY_LENGTH, 30);

    for (int trial = 0; trial < trials; ++trial) {
      clear_search_criteria(test::RECORD_SIZE, 4);
      std::vector<Crit> crits;
      const int n = std::uniform_int_distribution<int>(1, 3)(rng);
      std::vector<int> fields = {0, 1, 2};
      std::shuffle(fields.begin(), fields.end(), rng);
      // The index field is chosen often, so that the walk gets most of the work.
      if (chance(rng, 60)) {
        auto at = std::find(fields.begin(), fields.end(), index_kind == 0 ? 0 : 1);
        std::iter_swap(fields.begin(), at);
      }
      for (int k = 0; k < n; ++k) {
        const Field& f = FIELDS[fields[static_cast<size_t>(k)]];
        Crit c{f, "", "", std::uniform_int_distribution<int>(0, 9)(rng)};
        const bool text = f.type == 'A';
        c.c1 = text ? random_text_pattern(rng) : random_number_pattern(rng);
        if (c.op >= SEARCH_BT && !chance(rng, 10)) c.c2 = text ? random_text_pattern(rng) : random_number_pattern(rng);
        // Criteria that overlap: a record meeting both must be found once.
        if (c.op == SEARCH_OR && text && chance(rng, 40)) c.c2 = c.c1.substr(0, 1) + "*";
        if (c.op == SEARCH_OR && !text && chance(rng, 30)) c.c2 = c.c1;
        c.c1 = c.c1.substr(0, static_cast<size_t>(f.size));
        c.c2 = c.c2.substr(0, static_cast<size_t>(f.size));
        criterion(f.number, c.c1, c.op, c.c2);
        crits.push_back(c);
      }
      std::sort(crits.begin(), crits.end(), [](const Crit& a, const Crit& b) { return a.field.number < b.field.number; });
      const bool partial = chance(rng, 20);
      const int required = partial ? std::uniform_int_distribution<int>(1, n)(rng) : n;

      std::ostringstream what;
      what << "seed " << seed << " trial " << trial << " required " << required << "/" << n << ":";
      for (const Crit& c : crits) what << " [" << c.field.number << " " << search_keyword(c.op) << " '" << c.c1 << "' '" << c.c2 << "']";

      // The reference: every live record meeting enough criteria.
      std::vector<unsigned> expected;
      for (unsigned r = 1; r <= source.records.size(); ++r) {
        const uint8_t* rec = source.records[r - 1].data();
        if (rec[0] != 0 || rec[1] != 0) continue;
        int met = 0;
        for (const Crit& c : crits) met += test_one(rec, c) ? 1 : 0;
        if (met >= required) expected.push_back(r);
      }
      // Whether the index serves: the index field has a criterion that
      // the key order can answer, and all criteria are required.
      const Crit* on_index = nullptr;
      for (const Crit& c : crits)
        if (c.field.number == index_field.number) on_index = &c;
      bool indexed = on_index != nullptr && required == n && on_index->op != SEARCH_NE && on_index->op != SEARCH_AND;
      const auto orderable = [](const std::string& t) {
        return !t.empty() && t[0] != '*' && t[0] != '@' && t.find('?') == std::string::npos;
      };
      if (indexed && on_index->c1 != "*") {
        const bool two = on_index->op == SEARCH_BT || on_index->op == SEARCH_BE || on_index->op == SEARCH_OR;
        indexed = orderable(on_index->c1) && (!two || on_index->c2.empty() || orderable(on_index->c2));
      }
      if (indexed) {
        // An OR walks the index twice: the records of the first criterion,
        // then those only the second one names.
        const auto first_walk = [&](unsigned r) {
          if (on_index->op != SEARCH_OR || on_index->c1 == "*") return 0;
          const char* v = reinterpret_cast<const char*>(source.records[r - 1].data() + index_field.offset);
          return compare_key(v, on_index->c1.c_str(), OP_EQ, index_field.size, index_field.type) ? 0 : 1;
        };
        std::stable_sort(expected.begin(), expected.end(), [&](unsigned a, unsigned b) {
          if (first_walk(a) != first_walk(b)) return first_walk(a) < first_walk(b);
          const OrderKey ka = order_key(source.records[a - 1].data(), index_field);
          const OrderKey kb = order_key(source.records[b - 1].data(), index_field);
          return index_field.type == 'N' ? ka.number < kb.number : ka.text < kb.text;
        });
      }

      const std::string keys = partial ? std::to_string(required) + "<Enter>Y" : "";
      const std::string after = partial ? "<Space>N" : "";
      selection().partial_match = partial;
      const std::vector<unsigned> through_index = search(keys + after);
      ASSERT_EQ(through_index, expected) << what.str() << (indexed ? " (index)" : " (scan)");

      // The same criteria with the index out of the way: record order.
      const std::string index_name = active_file().index_name;
      active_file().index_name.clear();
      selection().partial_match = partial;
      const std::vector<unsigned> scanned = search(keys + after);
      active_file().index_name = index_name;
      std::vector<unsigned> in_record_order = expected;
      std::sort(in_record_order.begin(), in_record_order.end());
      ASSERT_EQ(scanned, in_record_order) << what.str() << " (scan)";
    }
  }
};

TEST_F(SearchModelTest, TextIndexScanAndReferenceAgree) {
  for (unsigned seed : {1995u, 7u, 4242u}) run_seed(seed, 0, 150);
}

TEST_F(SearchModelTest, NumericIndexScanAndReferenceAgree) {
  for (unsigned seed : {11u, 2026u, 31337u}) run_seed(seed, 1, 150);
}

}  // namespace
}  // namespace ldg
