/*
 * Validates column definitions and writes each one as a SchemaElement in the Thrift compact
 * footer. DecimalStorageFor picks a decimal's physical type from its precision. DecimalColumn
 * builds a spec from that choice and runs it through CheckColumn. AppendSchemaElement writes a
 * spec's physical type, optional repetition, name, converted type and logical type through a
 * TCompactWriter the caller has opened inside the schema list. No state is kept between calls.
 */
#include "output/parquet/Schema.h"

#include <stdexcept>

namespace qz::parquet {
namespace {

// Thrift numbers of the footer's enumerations.
constexpr int32_t kOptional = 1;
constexpr int32_t kConvertedUtf8 = 0;
constexpr int32_t kConvertedDecimal = 5;
constexpr int32_t kConvertedDate = 6;
constexpr int32_t kConvertedTimeMillis = 7;
constexpr int32_t kConvertedTimestampMillis = 9;
constexpr int32_t kConvertedInt16 = 16;

// LogicalType union members.
constexpr int16_t kLogicalString = 1;
constexpr int16_t kLogicalDecimal = 5;
constexpr int16_t kLogicalDate = 6;
constexpr int16_t kLogicalTime = 7;
constexpr int16_t kLogicalTimestamp = 8;
constexpr int16_t kLogicalInteger = 10;
constexpr int16_t kTimeUnitMillis = 1;

// Whether every value up to limit fits in `bytes` bytes of two's complement. Widths of 16 or more
// return true before the shift, because 1 << 127 does not fit a signed __int128, and 16 bytes
// already hold the largest 38-digit value.
bool Fits(__int128 limit, int32_t bytes) {
    // The largest value `bytes` bytes of two's complement hold is 2^(8 bytes - 1) - 1.
    return bytes >= 16 || limit <= (static_cast<__int128>(1) << (8 * bytes - 1)) - 1;
}

}  // namespace

TDecimalStorage DecimalStorageFor(int32_t precision) {
    if (precision < 1 || precision > 38) throw std::invalid_argument("decimal precision outside 1..38");
    // Up to 9 digits fit an Int32 and up to 18 an Int64. Their fixed length stays 0, as
    // CheckColumn requires for any type other than FixedLenByteArray.
    if (precision <= 9) return {TPhysical::Int32, 0};
    if (precision <= 18) return {TPhysical::Int64, 0};
    // For precision 19 to 38, largest is 10^precision - 1, which stays within __int128. Example:
    // precision 19 gives 9999999999999999999. Eight bytes top out at 2^63 - 1 ≈ 9.22e18, which is
    // too small, while nine bytes hold 2^71 - 1, so the result is 9 bytes. Precision 38 ends at 16
    // bytes.
    __int128 largest = 1;
    for (int32_t d = 0; d < precision; ++d) largest *= 10;
    largest -= 1;
    int32_t bytes = 1;
    while (!Fits(largest, bytes)) ++bytes;
    return {TPhysical::FixedLenByteArray, bytes};
}

TColumnSpec DecimalColumn(std::string name, int32_t precision, int32_t scale) {
    const TDecimalStorage storage = DecimalStorageFor(precision);
    TColumnSpec column{std::move(name), storage.physical, TLogical::Decimal, precision, scale,
                       storage.fixedLength};
    CheckColumn(column);
    return column;
}

void CheckColumn(const TColumnSpec& c) {
    const auto fail = [&](const char* why) {
        throw std::invalid_argument("Parquet column \"" + c.name + "\": " + why);
    };
    // A FixedLenByteArray must have a positive fixed length, and every other physical type must
    // have zero, whatever the logical type.
    if ((c.physical == TPhysical::FixedLenByteArray) != (c.fixedLength > 0))
        fail("a fixed length is given exactly for a FixedLenByteArray");
    switch (c.logical) {
    case TLogical::None:
        break;
    case TLogical::String:
        if (c.physical != TPhysical::ByteArray) fail("text needs a ByteArray");
        break;
    case TLogical::Int16:
    case TLogical::Date:
    case TLogical::TimeMillis:
        if (c.physical != TPhysical::Int32) fail("this logical type needs an Int32");
        break;
    case TLogical::TimestampMillis:
        if (c.physical != TPhysical::Int64) fail("a timestamp needs an Int64");
        break;
    case TLogical::Decimal: {
        if (c.precision < 1 || c.precision > 38) fail("decimal precision outside 1..38");
        if (c.scale < 0 || c.scale > c.precision) fail("decimal scale outside 0..precision");
        if (c.physical == TPhysical::Int32 && c.precision > 9) fail("an Int32 holds at most 9 digits");
        if (c.physical == TPhysical::Int64 && c.precision > 18) fail("an Int64 holds at most 18 digits");
        if (c.physical == TPhysical::FixedLenByteArray) {
            if (c.fixedLength > 16) fail("a decimal has at most 16 bytes");
            // Above 18 digits the length must reach what DecimalStorageFor chooses. Example:
            // precision 20 needs 9 bytes, so a length of 8 is refused.
            if (c.fixedLength < DecimalStorageFor(c.precision).fixedLength && c.precision > 18)
                fail("the fixed length is too short for the precision");
        }
        // Reached after the per-type checks, so a decimal on a Boolean, Double or ByteArray fails
        // here.
        if (c.physical != TPhysical::Int32 && c.physical != TPhysical::Int64 &&
            c.physical != TPhysical::FixedLenByteArray)
            fail("a decimal needs an Int32, Int64 or FixedLenByteArray");
        break;
    }
    }
}

// Numbers 3 and 4 are never returned, since no TPhysical member maps to them.
int32_t PhysicalTypeNumber(TPhysical physical) {
    switch (physical) {
    case TPhysical::Boolean: return 0;
    case TPhysical::Int32: return 1;
    case TPhysical::Int64: return 2;
    case TPhysical::Double: return 5;
    case TPhysical::ByteArray: return 6;
    case TPhysical::FixedLenByteArray: return 7;
    }
    // Reached only for a TPhysical value outside its enumerators, such as one cast from an
    // integer.
    throw std::logic_error("unknown physical type");
}

void AppendSchemaElement(TCompactWriter& out, const TColumnSpec& c) {
    // Opened as a list element, with no field header, and closed by the last EndStruct. Field ids
    // rise from 1 to 10 (1, 2, 3, 4, 6, 7, 8, 10), so each header takes the one-byte delta form.
    out.BeginElementStruct();
    out.FieldI32(1, PhysicalTypeNumber(c.physical));
    if (c.physical == TPhysical::FixedLenByteArray) out.FieldI32(2, c.fixedLength);
    out.FieldI32(3, kOptional);
    out.FieldBinary(4, c.name);
    // Local times and timestamps carry the UTC-adjusted converted types too: readers that know
    // only converted types read them as those, and the logical type says they are local.
    switch (c.logical) {
    case TLogical::None: break;
    case TLogical::String: out.FieldI32(6, kConvertedUtf8); break;
    case TLogical::Int16: out.FieldI32(6, kConvertedInt16); break;
    case TLogical::Date: out.FieldI32(6, kConvertedDate); break;
    case TLogical::TimeMillis: out.FieldI32(6, kConvertedTimeMillis); break;
    case TLogical::TimestampMillis: out.FieldI32(6, kConvertedTimestampMillis); break;
    case TLogical::Decimal:
        out.FieldI32(6, kConvertedDecimal);
        out.FieldI32(7, c.scale);
        out.FieldI32(8, c.precision);
        break;
    }
    if (c.logical != TLogical::None) {
        // Field 10 is a union, so exactly one member struct chosen by c.logical is written inside
        // it.
        out.BeginStruct(10);
        switch (c.logical) {
        case TLogical::None: break;
        case TLogical::String:
            out.BeginStruct(kLogicalString);
            out.EndStruct();
            break;
        case TLogical::Int16:
            out.BeginStruct(kLogicalInteger);
            // The integer type: a bit width of 16 written as a byte, and signed.
            out.FieldByte(1, 16);
            out.FieldBool(2, true);
            out.EndStruct();
            break;
        case TLogical::Date:
            out.BeginStruct(kLogicalDate);
            out.EndStruct();
            break;
        case TLogical::TimeMillis:
        case TLogical::TimestampMillis:
            out.BeginStruct(c.logical == TLogical::TimeMillis ? kLogicalTime : kLogicalTimestamp);
            out.FieldBool(1, false);  // isAdjustedToUTC
            out.BeginStruct(2);       // unit
            out.BeginStruct(kTimeUnitMillis);
            out.EndStruct();
            out.EndStruct();
            out.EndStruct();
            break;
        case TLogical::Decimal:
            out.BeginStruct(kLogicalDecimal);
            out.FieldI32(1, c.scale);
            out.FieldI32(2, c.precision);
            out.EndStruct();
            break;
        }
        out.EndStruct();
    }
    out.EndStruct();
}

}  // namespace qz::parquet
