// The one-record table against which the filter target evaluates its texts, and which the
// end-to-end replay of the filter regression cases converts. Its fields cover every kind of
// value a filter meets: integers, texts with quote characters, money, dates and times, a
// Boolean, a memo, numeric text, wide text, a 64-bit integer and a Null.
#pragma once

#include <string>

#include "TableBuilder.h"

namespace qz::fuzz {

inline void WriteFilterTable(const std::string& adtPath) {
    using namespace qz::tablebuilder;
    WriteTable(adtPath,
               {{"ID", aftInteger},
                {"NAME", aftString, 20},
                {"CITY", aftCIString, 15},
                {"PRICE", aftDouble},
                {"AMOUNT", aftMoney},
                {"QTY", aftShortInt},
                {"BORN", aftDate},
                {"STAMP", aftTimeStamp},
                {"AT", aftTime},
                {"ACTIVE", aftLogical},
                {"NOTE", aftMemo},
                {"NUM", aftNumeric, 12, 2},
                {"WNAME", aftNChar, 20},
                {"BIG", aftLongLong},
                {"EMPTY", aftInteger},
                {"WMEMO", aftNMemo}},
               {RecordSpec{{Cell::Int(7), Cell::Text("Ann O'Neil"), Cell::Text("Paris"), Cell::Double(5250.75),
                            Cell::Money(1234500), Cell::Int(-12), Cell::Date(1985, 3, 14),
                            Cell::TimeStamp(2023, 12, 31, 47109000), Cell::Time(30600000), Cell::Logical(true),
                            Cell::Memo("first line\r\nsecond \"quoted\" line"), Cell::Double(1234.5),
                            Cell::Wide(u"Zo\u00eb \u20ac"), Cell::Int(9007199254740993LL), Cell::Null(),
                            Cell::WideMemo(u"wide \u0416 memo")}}});
}

}  // namespace qz::fuzz
