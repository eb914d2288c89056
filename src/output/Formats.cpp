/*
 * Maps each TOutputFormat to its row, by enumerator or by name with a-z case ignored.
 */
#include "output/Formats.h"

#include <array>

#include "platform/Text.h"

namespace qz {

namespace {
// In the order of TOutputFormat.
const std::array<const TFormatRow*, 5> kFormats = {&kTextFormat, &kJsonLinesFormat, &kPostgresFormat,
                                                   &kSqliteFormat, &kParquetFormat};
}  // namespace

// Indexes by the enumerator's value, so kFormats must list the rows in TOutputFormat's order.
const TFormatRow& FormatRow(TOutputFormat format) { return *kFormats[static_cast<size_t>(format)]; }

const TFormatRow* FindFormat(std::string_view name) {
    // Both sides are upper-cased, so "JSONL" and "jsonl" find the same row.
    const std::string upper = AsciiUpperCase(name);
    for (const TFormatRow* row : kFormats) {
        if (AsciiUpperCase(row->name) == upper) return row;
    }
    return nullptr;
}

}  // namespace qz
