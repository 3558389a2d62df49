// Adding records through the screen form ("New record" in the Add menu).
//
// One call of add_record lets the user fill one new record field by field,
// page by page, and stores it on F10. The main loop calls it again for the
// next record until a call adds nothing; it also collects the numbers for a
// deferred index update and writes the header every N records.
// docs/adding-records.md describes the rules.
#pragma once

namespace ldg {

// Place codes of adding records.
constexpr int PLACE_ADD_READ_DELETED = 23;  // the head of the deleted-record chain cannot be reused
constexpr int PLACE_ADD_INDEX_INSERT = 24;  // the new record's key could not be inserted

// Lets the user type one new record and stores it. Returns the number of the
// record stored, or 0 when nothing was stored (Esc, F10 on an empty record,
// the record limit, or a failure, each reported on the screen).
unsigned add_record();

}  // namespace ldg
