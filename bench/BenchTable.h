// The benchmark table: records of about 170 bytes in 18 fields of mixed types (autoinc,
// integer, shortint, two doubles, money, currency, numeric with decimals, date, timestamp,
// modtime, time, logical, longlong, three strings, a memo), with a memo of 12 to 60 bytes in two
// records of three and one record in ten deleted (chained from the header's FirstDeleted).
// The values come from a fixed pseudo-random sequence, so every run writes the same bytes.
// The filter (CITY=Paris)AND(PRICE>5000)AND(QTY<30000) keeps about 2 per cent of the records.
#pragma once

#include <cstdint>
#include <string>

namespace qz::bench {

inline constexpr const char* kBenchFilter = "(CITY=Paris)AND(PRICE>5000)AND(QTY<30000)";

// Writes `records` records to adtPath and the memo file beside it; throws on failure.
void WriteBenchTable(const std::string& adtPath, int64_t records);
// Writes the same records as a dBase III file (no memo file: the memo's contents are a text
// field), for programs that read dBase files; throws on failure.
void WriteBenchDbf(const std::string& dbfPath, int64_t records);

}  // namespace qz::bench
