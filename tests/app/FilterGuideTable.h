// The sample table of docs/filters.md: the orders of a diving-supply shop. The guide shows
// these fields and records; its examples are run against this table by FilterGuideTest.
#pragma once

#include <string>

#include "TableBuilder.h"

namespace qz::test {

// FilterGuideTest converts this table and compares the result with the sample table and examples
// of docs/filters.md. Any field, value or order changed here must be changed in the guide too, or
// those tests fail.
inline void WriteFilterGuideTable(const std::string& adtPath) {
    using tablebuilder::Cell;
    // Record 4 has a null PAID, and record 5 has an empty CITY with null Species No and
    // INVOICEDATE, so the examples meet both nulls and empty text. "Species No" holds a blank,
    // "blue Jack Aqua" starts in lower case, and TAXRATE 4.5 appears in both records 1 and 5.
    tablebuilder::WriteTable(adtPath,
                             {{"ID", aftInteger},
                              {"CUSTOMER", aftString, 20},
                              {"CITY", aftString, 15},
                              {"COUNTRY", aftString, 20},
                              {"Species No", aftInteger},
                              {"INVOICEDATE", aftDate},
                              {"TAXRATE", aftDouble},
                              {"PAID", aftLogical}},
                             {
                                 {{Cell::Int(1), Cell::Text("Kauai Dive Shoppe"), Cell::Text("Kapaa Kauai"),
                                   Cell::Text("US"), Cell::Int(90020), Cell::Date(1995, 1, 15), Cell::Double(4.5),
                                   Cell::Logical(true)}},
                                 {{Cell::Int(2), Cell::Text("Unisco"), Cell::Text("Freeport"), Cell::Text("Bahamas"),
                                   Cell::Int(90030), Cell::Date(1994, 3, 2), Cell::Double(0), Cell::Logical(false)}},
                                 {{Cell::Int(3), Cell::Text("Sight Diver"), Cell::Text("Kato Paphos"),
                                   Cell::Text("Cyprus"), Cell::Int(90050), Cell::Date(1995, 12, 31), Cell::Double(8),
                                   Cell::Logical(true)}},
                                 {{Cell::Int(4), Cell::Text("Tom Sawyer Diving"), Cell::Text("Christiansted"),
                                   Cell::Text("US Virgin Islands"), Cell::Int(90070), Cell::Date(1996, 6, 10),
                                   Cell::Double(5), Cell::Null()}},
                                 {{Cell::Int(5), Cell::Text("blue Jack Aqua"), Cell::Text(""), Cell::Text("US"),
                                   Cell::Null(), Cell::Null(), Cell::Double(4.5), Cell::Logical(false)}},
                                 {{Cell::Int(6), Cell::Text("Davy Jones' Locker"), Cell::Text("Vancouver"), Cell::Text("Canada"),
                                   Cell::Int(90100), Cell::Date(1993, 11, 4), Cell::Double(7.25),
                                   Cell::Logical(true)}},
                             });
}

}  // namespace qz::test
