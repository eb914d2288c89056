#include "BenchTable.h"

#include <cstdint>
#include <string>

#include "TableBuilder.h"

namespace qz::bench {

using namespace qz::tablebuilder;

namespace {

class Sequence {
public:
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    double Unit() { return Next() / 2147483648.0; }

private:
    uint64_t state_ = 7;
};

const char* const kCities[] = {"Paris", "Lyon", "Berlin", "Vienna", "Prague", "Oslo", "Porto", "Milan", "Graz",
                               "Zurich"};
const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                              "india", "juliett", "kilo", "lima", "mike", "november", "oscar", "papa"};

std::string Text(Sequence& s, int minLength, int maxLength) {
    const int length = minLength + s.Below(maxLength - minLength + 1);
    std::string t;
    while (static_cast<int>(t.size()) < length) {
        if (!t.empty()) t.push_back(' ');
        t += kWords[s.Below(16)];
    }
    t.resize(static_cast<size_t>(length));
    return t;
}

}  // namespace

void WriteBenchTable(const std::string& adtPath, int64_t records) {
    TableWriter writer(adtPath, {
                                    {"ID", aftAutoInc},
                                    {"QTY", aftInteger},
                                    {"LEVEL", aftShortInt},
                                    {"PRICE", aftDouble},
                                    {"WEIGHT", aftDouble},
                                    {"BALANCE", aftMoney},
                                    {"FEE", aftCurrency},
                                    {"RATE", aftNumeric, 12, 3},
                                    {"BORN", aftDate},
                                    {"CREATED", aftTimeStamp},
                                    {"CHANGED", aftModTime},
                                    {"CALLTIME", aftTime},
                                    {"ACTIVE", aftLogical},
                                    {"SERIAL", aftLongLong},
                                    {"CITY", aftString, 12},
                                    {"NAME", aftString, 24},
                                    {"STREET", aftString, 24},
                                    {"NOTES", aftMemo},
                                });
    Sequence s;
    for (int64_t i = 0; i < records; ++i) {
        const int year = 1940 + s.Below(80);
        const bool memo = i % 3 != 2;
        writer.Add(
            {
                Cell::Int(i + 1),
                Cell::Int(s.Below(65536)),
                Cell::Int(s.Below(2001) - 1000),
                Cell::Double(s.Below(1000000) / 100.0),
                Cell::Double(s.Unit() * 1e6 - 3e5),
                Cell::Money(static_cast<int64_t>(s.Next()) * 37 - 50000000000LL),
                Cell::Double(s.Below(10000000) / 10000.0),
                Cell::Double(s.Below(100000000) / 1000.0 - 5000),
                Cell::Date(year, 1 + s.Below(12), 1 + s.Below(28)),
                Cell::TimeStamp(2000 + s.Below(25), 1 + s.Below(12), 1 + s.Below(28), s.Below(86400) * 1000),
                Cell::TimeStamp(2020 + s.Below(5), 1 + s.Below(12), 1 + s.Below(28), s.Below(86400000)),
                Cell::Time(s.Below(86400) * 1000),
                Cell::Logical(s.Below(2) == 0),
                Cell::Int(static_cast<int64_t>(s.Next()) * 4294967296LL + s.Next()),
                Cell::Text(kCities[s.Below(10)]),
                Cell::Text(Text(s, 8, 24)),
                Cell::Text(Text(s, 8, 24)),
                memo ? Cell::Memo(Text(s, 12, 60)) : Cell::Null(),
            },
            i % 10 == 9);
    }
    writer.Finish();
}

}  // namespace qz::bench
