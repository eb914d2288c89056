// The dictionary builder against a plain reference: the same numbers, the same dictionary page
// values, and the same answer to whether it pays, whatever the values and the size limit.
#include "output/parquet/Dictionary.h"
#include "output/parquet/Encodings.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace qz::parquet {
namespace {

struct TPlainValues {
    TBytes plain;
    std::vector<size_t> offsets;
};

TPlainValues Plain(const std::vector<std::string>& values) {
    TPlainValues out;
    for (const std::string& v : values) {
        out.offsets.push_back(out.plain.size());
        AppendLe32(out.plain, static_cast<uint32_t>(v.size()));
        out.plain.insert(out.plain.end(), v.begin(), v.end());
    }
    return out;
}

struct TReference {
    bool pays = false;
    TBytes bytes;
    std::vector<uint32_t> indices;
    size_t size = 0;
    int bitWidth = 1;
};

// Every value looked up in a map of the values seen; the limit and the rule of three quarters
// checked once all the values are in.
TReference Reference(const std::vector<std::string>& values, size_t maxBytes) {
    TReference r;
    std::map<std::string, uint32_t> seen;
    size_t plainBytes = 0;
    for (const std::string& v : values) {
        plainBytes += 4 + v.size();
        const auto [it, inserted] = seen.try_emplace(v, static_cast<uint32_t>(seen.size()));
        if (inserted) {
            AppendLe32(r.bytes, static_cast<uint32_t>(v.size()));
            r.bytes.insert(r.bytes.end(), v.begin(), v.end());
        }
        r.indices.push_back(it->second);
    }
    r.size = seen.size();
    r.bitWidth = BitWidthFor(static_cast<uint32_t>(seen.size() - 1));
    const size_t indexBytes = values.size() * static_cast<size_t>(r.bitWidth) / 8 + 1;
    r.pays = r.bytes.size() <= maxBytes && (r.bytes.size() + indexBytes) * 4 < plainBytes * 3;
    return r;
}

std::vector<std::string> RandomValues(std::mt19937& random, size_t count, size_t distinct, size_t longest) {
    std::vector<std::string> pool;
    std::uniform_int_distribution<size_t> length(0, longest);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t d = 0; d < distinct; ++d) {
        std::string v(length(random), '\0');
        for (char& c : v) c = static_cast<char>(byte(random));
        pool.push_back(std::move(v));
    }
    std::uniform_int_distribution<size_t> pick(0, distinct - 1);
    std::vector<std::string> values;
    for (size_t i = 0; i < count; ++i) values.push_back(pool[pick(random)]);
    return values;
}

void ExpectLikeReference(TDictionaryBuilder& builder, const std::vector<std::string>& values, size_t maxBytes) {
    const TPlainValues p = Plain(values);
    const TReference r = Reference(values, maxBytes);
    const bool pays = builder.Build(p.plain, p.offsets, maxBytes);
    ASSERT_EQ(pays, r.pays);
    if (!pays) return;
    EXPECT_EQ(TBytes(builder.Bytes().begin(), builder.Bytes().end()), r.bytes);
    EXPECT_EQ(std::vector<uint32_t>(builder.Indices().begin(), builder.Indices().end()), r.indices);
    EXPECT_EQ(builder.Size(), r.size);
    EXPECT_EQ(builder.BitWidth(), r.bitWidth);
}

TEST(Dictionary, NamedCasesLikeReference) {
    struct TCase {
        const char* name;
        std::vector<std::string> values;
        size_t maxBytes;
    };
    const std::vector<TCase> cases = {
        {"one value", {"a"}, 1 << 20},
        {"one empty value", {""}, 1 << 20},
        {"empty and filled", {"", "x", "", "x", "", "x", "", "x", "", "x"}, 1 << 20},
        {"repeated town names", {"Paris", "Lyon", "Paris", "Nice", "Lyon", "Paris", "Paris", "Nice"}, 1 << 20},
        {"all distinct", {"alpha", "beta", "gamma", "delta"}, 1 << 20},
        {"prefix of another", {"ab", "abc", "ab", "abc", "ab", "abc", "ab", "abc"}, 1 << 20},
        {"embedded zero bytes", {std::string("a\0b", 3), std::string("a\0c", 3), std::string("a\0b", 3),
                                 std::string("a\0b", 3), std::string("a\0c", 3), std::string("a\0b", 3)},
         1 << 20},
        {"over the limit", {"0123456789", "0123456789", "abcdefghij", "abcdefghij"}, 20},
        {"at the limit", {"0123456789", "0123456789", "0123456789", "0123456789"}, 14},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDictionaryBuilder builder;
        ExpectLikeReference(builder, c.values, c.maxBytes);
    }
}

// One builder reused over many row groups, as a column's is: distinct counts from a handful to
// past the table's growth, values from empty to longer than the hash's words, limits that stop
// some builds part way.
TEST(Dictionary, RandomRowGroupsLikeReference) {
    std::mt19937 random(20240611);
    TDictionaryBuilder builder;
    const size_t distincts[] = {1, 2, 9, 300, 700, 5000};
    const size_t longest[] = {0, 3, 8, 40};
    const size_t limits[] = {64, 4096, 1 << 20};
    for (const size_t distinct : distincts) {
        for (const size_t most : longest) {
            for (const size_t limit : limits) {
                SCOPED_TRACE(std::to_string(distinct) + " distinct, " + std::to_string(most) + " bytes, limit " +
                             std::to_string(limit));
                ExpectLikeReference(builder, RandomValues(random, 20000, distinct, most), limit);
            }
        }
    }
}

}  // namespace
}  // namespace qz::parquet
