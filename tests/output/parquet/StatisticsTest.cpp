// Column chunk bounds by each type's sort order (Statistics.h).
#include "output/parquet/Encodings.h"
#include "output/parquet/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qz::parquet {
namespace {

// Copies the in-memory bytes of value into a string exactly sizeof(T) long, so Le<int32_t>(5)
// gives 4 bytes and Le(1.5) gives 8, the one-value widths the builder is fed.
template <typename T>
std::string Le(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Fills a buffer of exactly width bytes through PutBigEndian, which takes the width from the
// buffer's size, and returns it as a string for comparison with Min and Max.
std::string BigEndian(__int128 value, size_t width) {
    TBytes bytes(width);
    PutBigEndian(value, bytes);
    return {bytes.begin(), bytes.end()};
}
// Nine bytes is the width the decimal(19, 4) columns below use.
std::string Be9(__int128 value) { return BigEndian(value, 9); }

// Nineteen nines, the largest unscaled value of precision 19, still fits the unsigned 64-bit
// literal (its maximum is about 1.8e19); widening it to __int128 lets the cases negate it.
const __int128 kNines19 = static_cast<__int128>(9999999999999999999ULL);

// One column, the encoded values passed to Add in order, and the encoded bounds expected
// afterwards.
struct TOrderCase {
    const char* name;
    TColumnSpec column;
    std::vector<std::string> values;
    std::string min;
    std::string max;
};

// Each case needs a different comparison: signed for int32, int64 and decimal (so -kNines19, whose
// first byte is high, is still the minimum), unsigned bytewise for fixed bytes and text (0xFF00
// beats 0x7FFF, and a leading 0xC3 beats 0x7F), NaN skipped for doubles, and false before true.
TEST(Statistics, BoundsFollowTheColumnsOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TOrderCase cases[] = {
        {"int32 signed", {"i", TPhysical::Int32},
         {Le<int32_t>(5), Le<int32_t>(-7), Le<int32_t>(INT32_MAX), Le<int32_t>(INT32_MIN)},
         Le<int32_t>(INT32_MIN), Le<int32_t>(INT32_MAX)},
        {"int64 signed", {"l", TPhysical::Int64}, {Le<int64_t>(1), Le<int64_t>(-1)}, Le<int64_t>(-1), Le<int64_t>(1)},
        {"double ignores NaN", {"d", TPhysical::Double},
         {Le(nan), Le(1.5), Le(-0.0), Le(-2.5), Le(inf), Le(nan)}, Le(-2.5), Le(inf)},
        {"double infinities only", {"d", TPhysical::Double}, {Le(nan), Le(-inf), Le(nan)}, Le(-inf), Le(-inf)},
        {"decimal 9 bytes signed", {"m", TPhysical::FixedLenByteArray, TLogical::Decimal, 19, 4, 9},
         {Be9(1), Be9(-1), Be9(-kNines19), Be9(kNines19), Be9(0)}, Be9(-kNines19), Be9(kNines19)},
        {"fixed bytes unsigned", {"f", TPhysical::FixedLenByteArray, TLogical::None, 0, 0, 2},
         {std::string("\xFF\x00", 2), std::string("\x00\x01", 2), std::string("\x7F\xFF", 2)},
         std::string("\x00\x01", 2), std::string("\xFF\x00", 2)},
        {"text unsigned bytes", {"s", TPhysical::ByteArray, TLogical::String},
         {"abc", "\xC3\xA9", "abd", "ab", "", "\x7F"}, "", "\xC3\xA9"},
        {"boolean false first", {"b", TPhysical::Boolean}, {std::string(1, '\1'), std::string(1, '\0')},
         std::string(1, '\0'), std::string(1, '\1')},
    };
    for (const auto& c : cases) {
        // A fresh builder per case, so no bound carries over from the case before.
        TStatisticsBuilder statistics(c.column);
        for (const std::string& v : c.values) statistics.Add(v);
        // ASSERT rather than EXPECT, so Min and Max are only read once bounds are known to exist.
        ASSERT_TRUE(statistics.HasBounds()) << c.name;
        EXPECT_EQ(statistics.Min(), c.min) << c.name;
        EXPECT_EQ(statistics.Max(), c.max) << c.name;
    }
}

// The Statistics struct as field 12 after field 11 (header 0x1C): null_count (3), max_value (5), min_value (6), both exact
// (7, 8), nan_count (9) for doubles.
TBytes DoubleStatistics(int64_t nulls, double min, double max, int64_t nans) {
    // 0x1C is field delta 1 with the struct type; 0x36 is delta 3 with type i64 for null_count,
    // and its value is zigzag, so 2 nulls become 0x04; 0x28 is delta 2 to field 5 with the binary
    // type, and 0x08 is its length.
    TBytes out = {0x1C, 0x36, static_cast<uint8_t>(nulls * 2), 0x28, 0x08};
    const std::string maxBytes = Le(max);
    out.insert(out.end(), maxBytes.begin(), maxBytes.end());
    // 0x18 is delta 1 to field 6, binary, length 8.
    out.insert(out.end(), {0x18, 0x08});
    const std::string minBytes = Le(min);
    out.insert(out.end(), minBytes.begin(), minBytes.end());
    // 0x11 twice are the two exact flags, each a delta of 1 whose bool type carries true; 0x16 is
    // delta 1 to field 9, i64, holding the zigzag NaN count; 0x00 is the stop byte ending the
    // struct.
    out.insert(out.end(), {0x11, 0x11, 0x16, static_cast<uint8_t>(nans * 2), 0x00});
    return out;
}

TEST(Statistics, DoubleZerosAndNaNAsWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TColumnSpec column{"d", TPhysical::Double};
    // In the all-NaN case, 0x66 is a delta of 6 (field 3 to 9) with type i64, and 0x04 is the
    // zigzag of the 2 NaNs.
    const struct {
        const char* name;
        std::vector<double> values;
        int64_t nulls;
        TBytes bytes;
    } cases[] = {
        // A zero minimum is written -0.0 and a zero maximum +0.0, whichever zero was seen.
        {"zero minimum", {0.0, 3.0}, 0, DoubleStatistics(0, -0.0, 3.0, 0)},
        {"zero maximum", {-0.0, -1.0, nan}, 2, DoubleStatistics(2, -1.0, 0.0, 1)},
        {"only zeros", {0.0}, 0, DoubleStatistics(0, -0.0, 0.0, 0)},
        // No bound without a value that is not NaN: only the counts.
        {"all NaN", {nan, nan}, 1, {0x1C, 0x36, 0x02, 0x66, 0x04, 0x00}},
        {"all null", {}, 3, {0x1C, 0x36, 0x06, 0x66, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // Keeps the encoded values alive for the builder's whole life, since it may hold views
        // into what it was given.
        std::vector<std::string> held;
        for (double v : c.values) held.push_back(Le(v));
        TStatisticsBuilder statistics(column);
        for (const std::string& v : held) statistics.Add(v);
        // Nulls are counted separately from values, so the order of AddNull and Add does not
        // matter for the bytes expected.
        for (int64_t n = 0; n < c.nulls; ++n) statistics.AddNull();
        TBytes out;
        TCompactWriter w(out);
        // Writing field 11 first leaves the writer's last field id at 11, so field 12 gets the
        // short one-byte header 0x1C.
        w.FieldI32(11, 0);
        // Clears the bytes of field 11 but not the writer's state, so only the Statistics struct
        // remains to compare.
        out.clear();  // only the struct itself, written as field 12 after field 11
        statistics.Write(w, 12);
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

// A single value above the limit drops both bounds, not just the long one, leaving only null_count
// 0 and the stop byte. On a fresh writer, field 1 is again a delta of 1.
TEST(Statistics, LongBoundsAreLeftOut) {
    const TColumnSpec column{"memo", TPhysical::ByteArray, TLogical::String};
    const std::string longText(kMaxStatisticsValueBytes + 1, 'z');
    TStatisticsBuilder statistics(column);
    statistics.Add("a");
    statistics.Add(longText);
    TBytes out;
    TCompactWriter w(out);
    statistics.Write(w, 1);
    EXPECT_EQ(out, (TBytes{0x1C, 0x36, 0x00, 0x00}));

    const std::string longest(kMaxStatisticsValueBytes, 'z');  // the builder keeps a view of it
    TStatisticsBuilder fits(column);
    fits.Add(longest);
    TBytes kept;
    TCompactWriter k(kept);
    fits.Write(k, 1);
    // One byte is the struct header and two are null_count. Each of the two bounds counts 2 bytes
    // for its field header and length plus its bytes. The final 2 + 1 are the two one-byte exact
    // flag fields and the stop byte, as in DoubleStatistics.
    EXPECT_EQ(kept.size(), 1 + 2 + 2 * (2 + kMaxStatisticsValueBytes) + 2 + 1);
}

// The one pass over a chunk's fixed-width values keeps the bounds that Add of each value keeps,
// and counts the same NaNs: the Statistics structs written are equal byte for byte.
TEST(Statistics, FixedValuesInOnePassLikeEachAdded) {
    // The fixed seed makes every run draw the same values, so a failure can be repeated.
    std::mt19937_64 random(7);
    // Both zeros, NaN, both infinities, the most negative finite value and the smallest denormal:
    // the values where ordering and NaN counting differ from plain comparison.
    const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::denorm_min()};
    // Maps the next draw to 0..n-1 by remainder.
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    struct TTypeCase {
        const char* name;
        TColumnSpec column;
        size_t width;
    };
    const TTypeCase types[] = {
        {"int32", {"i", TPhysical::Int32}, 4},
        {"int64", {"l", TPhysical::Int64}, 8},
        {"double", {"d", TPhysical::Double}, 8},
        {"decimal in 9 bytes", DecimalColumn("m", 19, 4), 9},
        {"decimal in 16 bytes", DecimalColumn("w", 38, 2), 16},
        {"decimal in 2 bytes", {"s", TPhysical::FixedLenByteArray, TLogical::Decimal, 4, 1, 2}, 2},
        {"boolean", {"b", TPhysical::Boolean}, 1},
    };
    for (const TTypeCase& t : types) {
        // The counts 1, 2 and 7 reach the short cases, and 1000 reaches the long runs of a bulk
        // pass.
        for (const size_t count : {size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
            SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(count) + " values");
            std::string plain;
            for (size_t i = 0; i < count; ++i) {
                // About one double in three is a special, so every chunk of more than a few values
                // mixes NaNs and zeros with ordinary numbers.
                if (t.column.physical == TPhysical::Double && pick(3) == 0) {
                    plain += Le(specials[pick(std::size(specials))]);
                } else if (t.column.physical == TPhysical::Double) {
                    // An integer in -1000..1000 divided by 8 is exact in a double, for example
                    // -1/8 = -0.125 and 1000/8 = 125, so the bounds involve no rounding.
                    plain += Le(static_cast<double>(static_cast<int64_t>(random() % 2001) - 1000) / 8);
                } else if (t.column.physical == TPhysical::Boolean) {
                    plain += static_cast<char>(pick(2));
                } else if (t.width == 9) {
                    // About one in four values is one of the precision-19 extremes, so both bounds
                    // are often reached and repeated.
                    plain += pick(4) == 0 ? Be9(pick(2) == 0 ? kNines19 : -kNines19)
                                          : Be9(static_cast<__int128>(random() % 2000001) - 1000000);
                } else if (t.width == 16) {
                    // Both halves drawn, the high one signed: numbers far beyond 64 bits either way.
                    const __int128 high = static_cast<int64_t>(random() % 2001) - 1000;
                    // The high half is in -1000..1000 and the low half is 64 random bits; for
                    // example, high -1 with low 5 gives -2^64 + 5, negative and far beyond int64.
                    plain += BigEndian(high * (static_cast<__int128>(1) << 64) + static_cast<__int128>(random()), 16);
                } else if (t.width == 2) {
                    // -9999..9999 fits the two-byte signed range of ±32767.
                    plain += BigEndian(static_cast<__int128>(random() % 19999) - 9999, 2);
                } else if (t.width == 4) {
                    plain += Le(static_cast<int32_t>(random() % 201) - 100);
                } else {
                    plain += Le(static_cast<int64_t>(random()));
                }
            }
            TStatisticsBuilder each(t.column);
            // Each value is a view of width bytes into plain, which outlives both builders.
            for (size_t at = 0; at < plain.size(); at += t.width) each.Add(std::string_view(plain).substr(at, t.width));
            TStatisticsBuilder once(t.column);
            // The same buffer is passed whole with its width, so the single pass must split it
            // into the same values as the loop above.
            once.AddFixedValues({reinterpret_cast<const uint8_t*>(plain.data()), plain.size()}, t.width);
            TBytes expected;
            TBytes actual;
            TCompactWriter e(expected);
            TCompactWriter a(actual);
            each.Write(e, 1);
            once.Write(a, 1);
            // Written bytes cover bounds, the null count and, for doubles, the NaN count, so one
            // comparison checks them all.
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(once.HasBounds(), each.HasBounds());
        }
    }
}

}  // namespace
}  // namespace qz::parquet
