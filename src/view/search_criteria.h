// Search criteria: what the user typed on the form for each field (two
// record images), the operator of each field, and the test of one record
// against them. Pure: no screen, no file; the field layout is handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/index_search.h"  // SEARCH_NE .. SEARCH_OR

namespace ldg {

// The keyword table: two letters each, 3 bytes apart.
constexpr char SEARCH_KEYWORDS[] = "NE EQ GT GE LT LE BT BE && OR";

// The operator number (0..9) of a typed keyword, letters in any case;
// -1 when the text names none of the ten.
int search_keyword_index(const std::string& text);
// The two letters of operator `op` ("EQ" for a number outside 0..9).
std::string search_keyword(int op);
// The comparison code (OP_NE..OP_LE) of the first and the second test of
// an operator: the first is op itself for 0..5 and (op AND 3) above, the
// second (op AND 5); && uses EQ for both.
int first_test_code(int op);
int second_test_code(int op);

// Both record images (record size bytes each; the status word bytes are
// never used), one operator per field table entry (entry 0 unused) and
// the number of criteria a record must meet.
struct SearchCriteria {
  std::vector<uint8_t> image1;  // first criterion of each field, as typed
  std::vector<uint8_t> image2;  // second criterion: upper limit, AND or OR criterion
  std::vector<int> operators;   // SEARCH_NE .. SEARCH_OR, EQ at the start of an entry
  int required_matches = 0;     // 0: all of the criteria
};

SearchCriteria& search_criteria();
// Both images cleared to `record_size` bytes, every operator EQ.
void clear_search_criteria(size_t record_size, int field_entries);

// One field of the criteria list with what its tests need.
struct Criterion {
  int field = 0;
  char type = 'A';
  int offset = 0;  // of the field in a record (and in both images)
  int size = 0;
  int op = SEARCH_EQ;
};

// The layout of one field as the field table gives it.
struct CriterionField {
  char type = 'A';
  int offset = 0;
  int size = 0;
};

// The criteria list: the fields (1 .. fields.size() - 1) whose image-1 data
// is not empty, in field order, the index field (0: none) moved to the
// first place. Fields whose bytes do not lie inside the images are left
// out. fields[0] is not used.
std::vector<Criterion> build_criteria_list(const SearchCriteria& criteria,
                                           const std::vector<CriterionField>& fields, int index_field);

// True when the field of `record` meets its criterion by the operator
// table. An OR or && whose second criterion is empty tests the first alone.
bool criterion_met(const Criterion& c, const SearchCriteria& criteria, const uint8_t* record, size_t record_size);

// The criteria list bound to the images once, for tests of many records:
// the same results as count_criteria_met without looking up the operator
// table and the images for every record.
class PreparedCriteria {
 public:
  PreparedCriteria(const std::vector<Criterion>& list, size_t from, const SearchCriteria& criteria);
  int count_met(const uint8_t* record, size_t record_size, bool all) const;

 private:
  struct Test {
    const char* c1;
    const char* c2;  // nullptr: no second test
    int offset, size, end;
    int op, first_code, second_code;
    char type;
    // A text criterion "abc*" under EQ: the value must begin with these
    // (folded) bytes; compare_key's answer, without its general steps.
    std::string prefix;
    bool prefix_only = false;
  };
  std::vector<Test> tests_;
};

// How many criteria of list[from..] the record meets. With `all` clear
// the count stops at the first criterion not met (the normal search); set,
// every criterion is tested (partial match).
int count_criteria_met(const std::vector<Criterion>& list, size_t from, const SearchCriteria& criteria,
                       const uint8_t* record, size_t record_size, bool all);

}  // namespace ldg
