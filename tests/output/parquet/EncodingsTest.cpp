// Level, dictionary index and boolean encodings against bytes worked out by hand
// (Encodings.h), and decimals as big-endian two's complement.
#include "output/parquet/Encodings.h"
#include "output/parquet/Schema.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::parquet {
namespace {

struct THybridCase {
    const char* name;
    int bitWidth;
    std::vector<uint32_t> values;
    TBytes bytes;
};

std::vector<uint32_t> Repeat(uint32_t value, size_t count) { return std::vector<uint32_t>(count, value); }

std::vector<uint32_t> Concat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Encodings, RleBitPackedHybrid) {
    const THybridCase cases[] = {
        // A run of ten: header 10 << 1, value in one byte.
        {"repeated run width 1", 1, Repeat(1, 10), {0x14, 0x01}},
        // 0..7 at width 3 packed from the low bit: 000 001 010 | 011 100 101 | 110 111.
        {"one group width 3", 3, {0, 1, 2, 3, 4, 5, 6, 7}, {0x03, 0x88, 0xC6, 0xFA}},
        {"group then run width 3", 3, Concat({0, 1, 2, 3, 4, 5, 6, 7}, Repeat(5, 8)),
         {0x03, 0x88, 0xC6, 0xFA, 0x10, 0x05}},
        // Three values pad the group with zeros: 1, 0, 1 -> 0b101.
        {"short tail padded", 1, {1, 0, 1}, {0x03, 0x05}},
        {"group, run, padded group", 1, Concat(Concat({1, 0, 1, 0, 1, 0, 1, 0}, Repeat(1, 8)), {0, 0}),
         {0x03, 0x55, 0x10, 0x01, 0x03, 0x00}},
        // A run of seven is too short to repeat: two groups bit-packed under one header.
        {"run of seven stays packed", 1, Concat(Repeat(1, 7), Repeat(0, 8)), {0x05, 0x7F, 0x00}},
        // After the first group eight zeros remain: a repeated run.
        {"group then run of eight", 1, Concat(Repeat(1, 7), Repeat(0, 9)), {0x03, 0x7F, 0x10, 0x00}},
        {"width 2 indices", 2, Concat({0, 1, 2, 3, 0, 1, 2, 3}, Repeat(3, 9)), {0x03, 0xE4, 0xE4, 0x12, 0x03}},
        // Width 9 repeats its value in two little-endian bytes.
        {"two-byte repeated value", 9, Repeat(300, 8), {0x10, 0x2C, 0x01}},
        {"long run varint header", 1, Repeat(0, 200), {0x90, 0x03, 0x00}},
    };
    for (const auto& c : cases) {
        TBytes out;
        AppendRleHybrid(std::span<const uint32_t>(c.values), c.bitWidth, out);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(Encodings, DefinitionLevelsHaveLengthPrefix) {
    const std::vector<uint8_t> levels = {1, 1, 0, 1};
    TBytes out = {0xAA};  // appended after what is there
    AppendDefinitionLevels(levels, out);
    EXPECT_EQ(out, (TBytes{0xAA, 0x02, 0x00, 0x00, 0x00, 0x03, 0x0B}));

    const std::vector<uint8_t> allSet(1000, 1);
    TBytes run;
    AppendDefinitionLevels(allSet, run);
    EXPECT_EQ(run, (TBytes{0x03, 0x00, 0x00, 0x00, 0xD0, 0x0F, 0x01}));
}

TEST(Encodings, PlainBooleans) {
    const std::vector<uint8_t> values = {1, 0, 0, 1, 1, 1, 1, 1, 0, 1};
    TBytes out;
    AppendPlainBooleans(values, out);
    EXPECT_EQ(out, (TBytes{0xF9, 0x02}));
    TBytes none;
    AppendPlainBooleans({}, none);
    EXPECT_TRUE(none.empty());
}

TEST(Encodings, BitWidths) {
    EXPECT_EQ(BitWidthFor(0), 1);
    EXPECT_EQ(BitWidthFor(1), 1);
    EXPECT_EQ(BitWidthFor(2), 2);
    EXPECT_EQ(BitWidthFor(255), 8);
    EXPECT_EQ(BitWidthFor(256), 9);
}

__int128 Nines(int digits) {
    __int128 v = 1;
    for (int d = 0; d < digits; ++d) v *= 10;
    return v - 1;
}

TEST(Encodings, DecimalsBigEndian) {
    const struct {
        const char* name;
        __int128 value;
        TBytes bytes;
    } cases[] = {
        {"minus one", -1, TBytes(9, 0xFF)},
        {"one", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
        // 10^19 - 1 = 0x8AC7230489E7FFFF: needs the ninth byte for its sign.
        {"largest of 19 digits", Nines(19), {0x00, 0x8A, 0xC7, 0x23, 0x04, 0x89, 0xE7, 0xFF, 0xFF}},
        {"smallest of 19 digits", -Nines(19), {0xFF, 0x75, 0x38, 0xDC, 0xFB, 0x76, 0x18, 0x00, 0x01}},
        {"-12345", -12345, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCF, 0xC7}},
    };
    for (const auto& c : cases) {
        TBytes out(9);
        PutBigEndian(c.value, out);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
    TBytes widest(16);
    PutBigEndian(-Nines(38), widest);
    // -(10^38 - 1) = -0x4B3B4CA85A86C47A098A223FFFFFFFFF
    EXPECT_EQ(widest, (TBytes{0xB4, 0xC4, 0xB3, 0x57, 0xA5, 0x79, 0x3B, 0x85, 0xF6, 0x75, 0xDD, 0xC0, 0x00,
                              0x00, 0x00, 0x01}));
}

TEST(Encodings, DecimalStorage) {
    const struct {
        int32_t precision;
        TPhysical physical;
        int32_t length;
    } cases[] = {
        {1, TPhysical::Int32, 0},  {9, TPhysical::Int32, 0},
        {10, TPhysical::Int64, 0}, {18, TPhysical::Int64, 0},
        // 8 bytes hold up to 2^63 - 1 < 10^19 - 1; 9 bytes up to 2^71 - 1 < 10^22 - 1.
        {19, TPhysical::FixedLenByteArray, 9},  {21, TPhysical::FixedLenByteArray, 9},
        {22, TPhysical::FixedLenByteArray, 10}, {38, TPhysical::FixedLenByteArray, 16},
    };
    for (const auto& c : cases) {
        const TDecimalStorage s = DecimalStorageFor(c.precision);
        EXPECT_EQ(s.physical, c.physical) << c.precision;
        EXPECT_EQ(s.fixedLength, c.length) << c.precision;
    }
    EXPECT_THROW(DecimalStorageFor(0), std::invalid_argument);
    EXPECT_THROW(DecimalStorageFor(39), std::invalid_argument);
}

}  // namespace
}  // namespace qz::parquet
