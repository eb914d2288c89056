/*
 * Generates the benchmark records and writes them either as a dBase III file or through
 * TableWriter. Both writers draw their records from Rows, which replays one fixed-seed Sequence in
 * a fixed order, so the two files hold the same records. The dBase path builds the header and
 * field descriptors from kDbfFields. It then formats each record's values into fixed-width texts
 * with Printed, Stamp and PutField.
 */
#include "BenchTable.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "TableBuilder.h"

namespace qz::bench {

using namespace qz::tablebuilder;

namespace {

// A 64-bit linear congruential generator starting from a fixed state, so every run draws the same
// numbers.
class Sequence {
public:
    uint32_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // Returns the top 31 bits of the state, so each value lies in [0, 2^31).
        return static_cast<uint32_t>(state_ >> 33);
    }
    // n must be positive, since n = 0 divides by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Dividing by 2^31 maps Next into [0, 1).
    double Unit() { return Next() / 2147483648.0; }

private:
    uint64_t state_ = 7;
};

const char* const kCities[] = {"Paris", "Lyon", "Berlin", "Vienna", "Prague", "Oslo", "Porto", "Milan", "Graz",
                               "Zurich"};
const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                              "india", "juliett", "kilo", "lima", "mike", "november", "oscar", "papa"};

// The length is drawn first, in [minLength, maxLength]. Words are then appended with single spaces
// until they reach it, and the text is cut to that length, so the last word may be truncated. For
// example, with length 10, "alpha bravo" (11) becomes "alpha brav".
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

// The values of one record; every writer takes the same rows from Rows.
struct Row {
    int64_t id = 0;
    int qty = 0;
    int level = 0;
    double price = 0;
    double weight = 0;
    // With 1/10000 units, -12345678 stands for -1234.5678.
    int64_t balanceUnits = 0;  // 1/10000 units
    double fee = 0;
    double rate = 0;
    int bornYear = 0, bornMonth = 0, bornDay = 0;
    int createdYear = 0, createdMonth = 0, createdDay = 0;
    int32_t createdMs = 0;
    int changedYear = 0, changedMonth = 0, changedDay = 0;
    int32_t changedMs = 0;
    int32_t callMs = 0;
    bool active = false;
    int64_t serial = 0;
    const char* city = "";
    std::string name;
    std::string street;
    bool hasNotes = false;
    std::string notes;
    bool deleted = false;
};

// The rows in order: record i (from 0) draws its values from the sequence in field order.
class Rows {
public:
    // The same row_ is refilled on every call, so the returned reference is valid only until the
    // next call. Each value consumes draws from s_, so moving, adding or removing a draw changes
    // every later value and every later record.
    const Row& Next() {
        const int64_t i = next_++;
        Row& r = row_;
        // The year is drawn before the other fields even though it is assigned further down; this
        // keeps the sequence's order.
        const int year = 1940 + s_.Below(80);
        // These come from the index, not from s_: records 0 and 1 of every three have notes, and
        // each tenth record (index 9, 19, …) is deleted.
        r.hasNotes = i % 3 != 2;
        r.deleted = i % 10 == 9;
        r.id = i + 1;
        r.qty = s_.Below(65536);
        r.level = s_.Below(2001) - 1000;
        r.price = s_.Below(1000000) / 100.0;
        // Unit lies in [0, 1), so the weight lies in [-300000, 700000).
        r.weight = s_.Unit() * 1e6 - 3e5;
        // Next is below 2^31, so the balance ranges from -50000000000 to about 29456894976 units,
        // or roughly -5000000 to +2945689.
        r.balanceUnits = static_cast<int64_t>(s_.Next()) * 37 - 50000000000LL;
        r.fee = s_.Below(10000000) / 10000.0;
        r.rate = s_.Below(100000000) / 1000.0 - 5000;
        // The table's bytes were first made with the parts of a date drawn from the last to
        // the first (the order in which the compiler evaluated the arguments of one call): kept.
        r.bornYear = year;
        r.bornDay = 1 + s_.Below(28);
        r.bornMonth = 1 + s_.Below(12);
        r.createdMs = s_.Below(86400) * 1000;
        r.createdDay = 1 + s_.Below(28);
        r.createdMonth = 1 + s_.Below(12);
        r.createdYear = 2000 + s_.Below(25);
        r.changedMs = s_.Below(86400000);
        r.changedDay = 1 + s_.Below(28);
        r.changedMonth = 1 + s_.Below(12);
        r.changedYear = 2020 + s_.Below(5);
        r.callMs = s_.Below(86400) * 1000;
        r.active = s_.Below(2) == 0;
        // Both halves are below 2^31, so the serial stays below 2^63 and is never negative.
        const int64_t high = static_cast<int64_t>(s_.Next()) * 4294967296LL;
        r.serial = high + s_.Next();
        r.city = kCities[s_.Below(10)];
        r.name = Text(s_, 8, 24);
        r.street = Text(s_, 8, 24);
        // A record without notes draws nothing here, which shifts the sequence for the records
        // after it.
        r.notes = r.hasNotes ? Text(s_, 12, 60) : std::string();
        return r;
    }

private:
    Sequence s_;
    int64_t next_ = 0;
    Row row_;
};

// dBase III, as the format is publicly described:
//   header, 32 bytes:   0 version (3: no memo file), 1-3 date of the last change (year - 1900,
//                       month, day), 4-7 record count (32-bit little-endian), 8-9 header length,
//                       10-11 record length (16-bit little-endian), 12-31 zero
//   field descriptors, 32 bytes each: 0-10 name (zero-padded), 11 type, 12-15 zero, 16 length,
//                       17 decimal places, 18-31 zero
//   0x0D after the descriptors, then the records: a deletion byte (' ' or '*') and each field's
//   text (N right-justified, C left-justified, both padded with spaces; D YYYYMMDD; L T or F),
//   and 0x1A at the end of the file.
struct DbfField {
    const char* name;
    char type;
    int length;
    int decimals;
};

// The benchmark table's fields in dBase III types: numbers as N, texts and the memo's contents
// as C, the date as D; timestamps and the time as C texts, which dBase III has no types for.
constexpr DbfField kDbfFields[] = {
    {"ID", 'N', 10, 0},        {"QTY", 'N', 10, 0},      {"LEVEL", 'N', 6, 0},      {"PRICE", 'N', 12, 2},
    {"WEIGHT", 'N', 20, 10},   {"BALANCE", 'N', 20, 4},  {"FEE", 'N', 12, 4},       {"RATE", 'N', 12, 3},
    {"BORN", 'D', 8, 0},       {"CREATED", 'C', 23, 0},  {"CHANGED", 'C', 23, 0},   {"CALLTIME", 'C', 12, 0},
    {"ACTIVE", 'L', 1, 0},     {"SERIAL", 'N', 20, 0},   {"CITY", 'C', 12, 0},      {"NAME", 'C', 24, 0},
    {"STREET", 'C', 24, 0},    {"NOTES", 'C', 60, 0},
};

// Writes the low 16 bits of v at `at` in little-endian order. The caller must have sized `out` to
// hold two bytes there.
void PutU16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, then the high half at at + 2, giving 32-bit little-endian order.
void PutU32(std::string& out, size_t at, uint32_t v) {
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

// One field's text of `length` characters: right-justified numbers, left-justified others.
void PutField(std::string& record, const DbfField& f, const std::string& text) {
    // An over-long text throws instead of being cut, so any mismatch between a format and its
    // width stops the write.
    if (static_cast<int>(text.size()) > f.length) throw std::runtime_error(std::string("too wide for ") + f.name);
    const std::string pad(static_cast<size_t>(f.length) - text.size(), ' ');
    // For example, PRICE "12.50" in width 12 becomes seven spaces followed by the text, while CITY
    // "Oslo" in width 12 becomes the text followed by eight spaces.
    record += f.type == 'N' ? pad + text : text + pad;
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    char buf[64];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length of the full result and writes at most 63 characters plus the
    // terminator into buf.
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // A negative return, which signals an encoding error, yields an empty string.
    return std::string(buf, static_cast<size_t>(n < 0 ? 0 : n));
}

// The milliseconds of the day are split into hours, minutes, seconds and milliseconds. For
// example, 45296789 gives 12:34:56.789. The result is 23 characters long, the width of CREATED and
// CHANGED.
std::string Stamp(int year, int month, int day, int32_t ms) {
    return Printed("%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, ms / 3600000, ms / 60000 % 60,
                   ms / 1000 % 60, ms % 1000);
}

}  // namespace

void WriteBenchDbf(const std::string& dbfPath, int64_t records) {
    constexpr size_t kFieldCount = sizeof kDbfFields / sizeof kDbfFields[0];
    size_t recordLength = 1;
    // The 1 counts the deletion byte. With the current fields this gives 1 + 309 = 310 bytes.
    for (const DbfField& f : kDbfFields) recordLength += static_cast<size_t>(f.length);
    // 32 bytes of header, 32 per descriptor and one terminator byte: 32 + 576 + 1 = 609 with 18
    // fields.
    const size_t headerLength = 32 + 32 * kFieldCount + 1;
    // Zero-filled, so the reserved bytes and the padding of the names stay zero.
    std::string header(headerLength, '\0');
    header[0] = 3;
    header[1] = 125;  // 2025-01-01: a fixed date, so that every run writes the same bytes
    header[2] = 1;
    header[3] = 1;
    PutU32(header, 4, static_cast<uint32_t>(records));
    PutU16(header, 8, static_cast<uint32_t>(headerLength));
    PutU16(header, 10, static_cast<uint32_t>(recordLength));
    for (size_t k = 0; k < kFieldCount; ++k) {
        const DbfField& f = kDbfFields[k];
        const size_t at = 32 + 32 * k;
        // Names are at most 7 characters long here, so they fit in the 11-byte name slot.
        std::memcpy(header.data() + at, f.name, std::strlen(f.name));
        header[at + 11] = f.type;
        header[at + 16] = static_cast<char>(f.length);
        header[at + 17] = static_cast<char>(f.decimals);
    }
    header[headerLength - 1] = 0x0D;

    // Truncating the file means a rerun replaces it completely.
    std::ofstream out(dbfPath, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + dbfPath);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // A fresh Rows starts the sequence from its seed, so this file gets the same records as
    // WriteBenchTable.
    Rows rows;
    std::string record;
    record.reserve(recordLength);
    for (int64_t i = 0; i < records; ++i) {
        const Row& r = rows.Next();
        // Deleted records are still written with all their fields; only the first byte marks them.
        record.assign(1, r.deleted ? '*' : ' ');
        // The amount is formatted from integers, whole units and four places, so no double
        // rounding enters. For example, -12345678 gives "-1234.5678".
        const uint64_t balance = static_cast<uint64_t>(r.balanceUnits < 0 ? -r.balanceUnits : r.balanceUnits);
        // The entries follow kDbfFields in order, so each text lands in its own field. CALLTIME
        // takes the time part of a zero date: substr(11) of "0000-00-00 HH:MM:SS.mmm" leaves the
        // 12 characters of HH:MM:SS.mmm. Records without notes get an empty text, which is padded
        // to 60 spaces.
        const std::string texts[kFieldCount] = {
            Printed("%lld", static_cast<long long>(r.id)),
            Printed("%d", r.qty),
            Printed("%d", r.level),
            Printed("%.2f", r.price),
            Printed("%.10f", r.weight),
            Printed("%s%llu.%04llu", r.balanceUnits < 0 ? "-" : "", static_cast<unsigned long long>(balance / 10000),
                    static_cast<unsigned long long>(balance % 10000)),
            Printed("%.4f", r.fee),
            Printed("%.3f", r.rate),
            Printed("%04d%02d%02d", r.bornYear, r.bornMonth, r.bornDay),
            Stamp(r.createdYear, r.createdMonth, r.createdDay, r.createdMs),
            Stamp(r.changedYear, r.changedMonth, r.changedDay, r.changedMs),
            Stamp(0, 0, 0, r.callMs).substr(11),
            r.active ? "T" : "F",
            Printed("%lld", static_cast<long long>(r.serial)),
            r.city,
            r.name,
            r.street,
            r.notes,
        };
        for (size_t k = 0; k < kFieldCount; ++k) PutField(record, kDbfFields[k], texts[k]);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    // Marks the end of the file after the last record.
    out.put(0x1A);
    // Write errors are reported only here, after the flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + dbfPath);
}

void WriteBenchTable(const std::string& adtPath, int64_t records) {
    // The column order here fixes the order in which each Add's cells must be given.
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
    // Same seed and same draws as in WriteBenchDbf, so both files describe the same records.
    Rows rows;
    for (int64_t i = 0; i < records; ++i) {
        const Row& r = rows.Next();
        // The second argument marks the record as deleted.
        writer.Add(
            {
                Cell::Int(r.id),
                Cell::Int(r.qty),
                Cell::Int(r.level),
                Cell::Double(r.price),
                Cell::Double(r.weight),
                Cell::Money(r.balanceUnits),
                Cell::Double(r.fee),
                Cell::Double(r.rate),
                Cell::Date(r.bornYear, r.bornMonth, r.bornDay),
                Cell::TimeStamp(r.createdYear, r.createdMonth, r.createdDay, r.createdMs),
                Cell::TimeStamp(r.changedYear, r.changedMonth, r.changedDay, r.changedMs),
                Cell::Time(r.callMs),
                Cell::Logical(r.active),
                Cell::Int(r.serial),
                Cell::Text(r.city),
                Cell::Text(r.name),
                Cell::Text(r.street),
                r.hasNotes ? Cell::Memo(r.notes) : Cell::Null(),
            },
            r.deleted);
    }
    // Runs once, after the last record has been added.
    writer.Finish();
}

}  // namespace qz::bench
