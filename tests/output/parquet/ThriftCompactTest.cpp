// The compact protocol against bytes worked out by hand from its rules (ThriftCompact.h).
#include "output/parquet/ThriftCompact.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qz::parquet {
namespace {

struct TVarintCase {
    const char* name;
    uint64_t value;
    TBytes bytes;
};

TEST(ThriftCompact, Varints) {
    const TVarintCase cases[] = {
        {"zero", 0, {0x00}},
        {"one byte max", 127, {0x7F}},
        {"two bytes min", 128, {0x80, 0x01}},
        {"300", 300, {0xAC, 0x02}},
        {"2^32", uint64_t{1} << 32, {0x80, 0x80, 0x80, 0x80, 0x10}},
        {"all ones", std::numeric_limits<uint64_t>::max(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        TBytes out;
        AppendVarint(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(ThriftCompact, ZigZag) {
    const struct {
        int64_t value;
        uint64_t zigzag;
    } cases[] = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2147483647, 4294967294u}, {-2147483648LL, 4294967295u},
        {std::numeric_limits<int64_t>::max(), std::numeric_limits<uint64_t>::max() - 1},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(ZigZag(c.value), c.zigzag) << c.value;
}

TEST(ThriftCompact, FieldHeadersShortAndLongForm) {
    TBytes out;
    TCompactWriter w(out);
    w.FieldI32(1, 5);         // delta 1, i32: 0x15, zigzag 10
    w.FieldI32(3, -1);        // delta 2: 0x25, zigzag 1
    w.FieldI64(20, 1);        // delta 17: type 0x06 then id 20 as zigzag 40
    w.FieldBool(21, true);    // delta 1, type 1 carries true
    w.FieldBool(22, false);   // type 2 carries false
    w.FieldBinary(23, "ab");  // 0x18, length 2, bytes
    w.BeginStruct(24);        // 0x1C; ids restart inside
    w.FieldI32(1, 0);
    w.EndStruct();
    w.FieldByte(25, -2);     // delta 1 from 24 again: 0x13, raw byte
    w.FieldI16(2, 300);      // backwards: long form 0x04, zigzag(2), zigzag(300) = 600
    w.FieldI32(17, 7);       // delta 15 from 2: still short
    w.EndStruct();
    EXPECT_TRUE(w.Closed());
    const TBytes expected = {0x15, 0x0A, 0x25, 0x01, 0x06, 0x28, 0x02, 0x11, 0x12, 0x18, 0x02, 'a', 'b',
                             0x1C, 0x15, 0x00, 0x00, 0x13, 0xFE, 0x04, 0x04, 0xD8, 0x04, 0xF5, 0x0E, 0x00};
    EXPECT_EQ(out, expected);
}

TEST(ThriftCompact, Lists) {
    TBytes out;
    TCompactWriter w(out);
    w.BeginList(1, TThriftType::I32, 3);  // field 0x19, then size 3 << 4 | 5
    w.ElementI32(1);
    w.ElementI32(2);
    w.ElementI32(-3);
    w.BeginList(2, TThriftType::Binary, 15);  // 15 elements: 0xF8 then the size as a varint
    for (int k = 0; k < 15; ++k) w.ElementBinary(k == 0 ? "x" : "");
    w.BeginList(3, TThriftType::Struct, 2);  // struct elements have no header, ids start afresh
    w.BeginElementStruct();
    w.FieldI32(1, 7);
    w.EndStruct();
    w.BeginElementStruct();
    w.FieldI64(2, -1);
    w.EndStruct();
    w.BeginList(4, TThriftType::I64, 0);
    w.EndStruct();
    TBytes expected = {0x19, 0x35, 0x02, 0x04, 0x05, 0x19, 0xF8, 0x0F, 0x01, 'x'};
    expected.insert(expected.end(), 14, 0x00);
    const TBytes rest = {0x19, 0x2C, 0x15, 0x0E, 0x00, 0x26, 0x01, 0x00, 0x19, 0x06, 0x00};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, expected);
}

TEST(ThriftCompact, EncodedStructElementsAndMisuse) {
    TBytes element;
    TCompactWriter e(element);
    e.FieldI32(1, 1);
    e.EndStruct();
    TBytes out;
    TCompactWriter w(out);
    w.BeginList(4, TThriftType::Struct, 2);
    w.ElementEncoded(element);
    w.ElementEncoded(element);
    w.FieldI32(5, 0);
    w.EndStruct();
    EXPECT_EQ(out, (TBytes{0x49, 0x2C, 0x15, 0x02, 0x00, 0x15, 0x02, 0x00, 0x15, 0x00, 0x00}));
    EXPECT_THROW(w.EndStruct(), std::logic_error);
    EXPECT_THROW(w.FieldI32(1, 1), std::logic_error);
}

}  // namespace
}  // namespace qz::parquet
