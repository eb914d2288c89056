// Writes a demonstration table of customers (and its memo file) to the path given:
//   qz_maketable PATH.adt [RECORDS]
// The values are made by a fixed pseudo-random sequence, so every run writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "TableBuilder.h"

using namespace qz;
using namespace qz::tablebuilder;

namespace {

// Deterministic source of demo values. Every value depends on the order of calls, so reordering or
// adding a draw in main changes all later records.
class Sequence {
public:
    // 64-bit linear congruential step. It returns the top 31 bits of the state, since the low bits
    // of such a generator repeat with short periods.
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    // n must be positive; the result is 0 to n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // The array's length is taken from its type, so the lists above can grow without other
    // changes.
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    uint64_t state_ = 20240611;
};

const char* const kFirstNames[] = {"Anna", "Bruno", "Chloe", "David", "Elena", "Farid", "Greta", "Hugo",
                                   "Ines", "Jonas", "Karin", "Luis", "Marta", "Nils", "Olga", "Pavel",
                                   "Rosa", "Sven", "Tereza", "Umar", "Vera", "Walter", "Yusuf", "Zoe"};
const char* const kLastNames[] = {"Novak", "Schmidt", "Rossi", "Dubois", "Jensen", "Garcia", "Kowalski",
                                  "O'Brien", "Meyer", "Lindqvist", "Santos", "Horvat", "Weber", "Costa",
                                  "Fischer", "Moreau", "Nagy", "Berg", "Ricci", "Smith, Jr."};
const char* const kCities[] = {"Amsterdam", "Berlin", "Bratislava", "Brno", "Dublin", "Graz", "Lisbon",
                               "Lyon", "Milan", "Oslo", "Porto", "Prague", "Vienna", "Zurich"};
const char* const kNotes[] = {
    "Prefers delivery before noon.",
    "Asked for a copy of every invoice by mail.",
    "VIP customer; call before shipping.\r\nSecond line of the note.",
    "Pays by bank transfer, 30 days.",
    "Moved to a new address last spring; old one still on some orders.",
    "Quote \"urgent\" on the label.",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qz_maketable PATH.adt [RECORDS]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, and then no records are written.
    const int records = argc > 2 ? std::atoi(argv[2]) : 40;
    try {
        // Lengths not given here are filled by DefaultFieldLength when the writer starts. CODE is
        // 10 bytes with 2 decimals.
        TableWriter writer(argv[1], {
                                        {"ID", aftAutoInc},
                                        {"NAME", aftString, 30},
                                        {"CITY", aftString, 20},
                                        {"BORN", aftDate},
                                        {"JOINED", aftTimeStamp},
                                        {"BALANCE", aftMoney},
                                        {"RATING", aftDouble},
                                        {"ACTIVE", aftLogical},
                                        {"VISITS", aftInteger},
                                        {"LEVEL", aftShortInt},
                                        {"CALLTIME", aftTime},
                                        {"CODE", aftNumeric, 10, 2},
                                        {"NOTES", aftMemo},
                                    });
        Sequence seq;
        for (int id = 1; id <= records; ++id) {
            const std::string name = std::string(seq.Pick(kFirstNames)) + " " + seq.Pick(kLastNames);
            // About one record in three has no notes and one in ten no birth date; both are
            // written as null cells.
            const bool noNotes = seq.Below(3) == 0;
            const bool unknownBirth = seq.Below(10) == 0;
            // Cells follow the field order above. BALANCE is in ten-thousandths, from -2000.00 to
            // 17999.99. LEVEL runs from -1 to 5, and CALLTIME lies between 08:00 and 17:59 in
            // milliseconds.
            std::vector<Cell> values = {
                Cell::Int(id),
                Cell::Text(name),
                Cell::Text(seq.Pick(kCities)),
                unknownBirth ? Cell::Null() : Cell::Date(1940 + seq.Below(60), 1 + seq.Below(12), 1 + seq.Below(28)),
                Cell::TimeStamp(2015 + seq.Below(9), 1 + seq.Below(12), 1 + seq.Below(28),
                                seq.Below(86400) * 1000),
                Cell::Money(static_cast<int64_t>(seq.Below(2000000)) * 100 - 20000000),
                Cell::Double(static_cast<double>(seq.Below(50)) / 10.0),
                Cell::Logical(seq.Below(4) != 0),
                Cell::Int(seq.Below(500)),
                Cell::Int(seq.Below(7) - 1),
                Cell::Time((8 + seq.Below(10)) * 3600000 + seq.Below(60) * 60000),
                Cell::Double(static_cast<double>(seq.Below(100000)) / 100.0),
                noNotes ? Cell::Null() : Cell::Memo(seq.Pick(kNotes)),
            };
            // Every 17th record is written deleted and joins the deleted chain.
            writer.Add(values, /*deleted=*/id % 17 == 0);
        }
        // Writes the record count and deleted-chain head into the header and closes the files. If
        // an exception comes first, the destructor still finishes.
        writer.Finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz_maketable: %s\n", e.what());
        return 1;
    }
    return 0;
}
