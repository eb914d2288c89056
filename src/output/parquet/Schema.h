// The columns of a Parquet file as the writer declares them: physical type, logical type, and
// the footer's schema elements that describe them.
#pragma once

#include "output/parquet/ThriftCompact.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::parquet {

enum class TPhysical { Boolean, Int32, Int64, Double, ByteArray, FixedLenByteArray };

enum class TLogical {
    None,
    String,           // UTF-8 text in a ByteArray
    Int16,            // signed 16-bit integer in an Int32
    Date,             // days since 1970-01-01 in an Int32
    TimeMillis,       // milliseconds since midnight in an Int32, local time (not adjusted to UTC)
    TimestampMillis,  // milliseconds since 1970-01-01 00:00 in an Int64, local time
    Decimal,          // unscaled value; precision and scale below
};

struct TColumnSpec {
    std::string name;
    TPhysical physical = TPhysical::ByteArray;
    TLogical logical = TLogical::None;
    int32_t precision = 0;    // Decimal: 1..38 digits
    int32_t scale = 0;        // Decimal: 0..precision
    int32_t fixedLength = 0;  // FixedLenByteArray: bytes a value has
};

// Where a decimal of a precision is stored: Int32 up to 9 digits, Int64 up to 18, beyond that a
// FixedLenByteArray of the fewest bytes whose two's complement holds every value of the
// precision. Throws std::invalid_argument outside 1..38.
struct TDecimalStorage {
    TPhysical physical;
    int32_t fixedLength;  // 0 unless FixedLenByteArray
};
TDecimalStorage DecimalStorageFor(int32_t precision);

// The column definition of a decimal column stored the way DecimalStorageFor says.
TColumnSpec DecimalColumn(std::string name, int32_t precision, int32_t scale);

// Throws std::invalid_argument when the logical type does not fit the physical type or a
// length, precision or scale is out of range.
void CheckColumn(const TColumnSpec& column);

// Thrift's numbers for the physical type.
int32_t PhysicalTypeNumber(TPhysical physical);

// The column's SchemaElement as one element of the footer's schema list: an optional leaf with
// its logical type and the converted type that older readers understand.
void AppendSchemaElement(TCompactWriter& out, const TColumnSpec& column);

}  // namespace qz::parquet
