// A ByteArray column's dictionary for one row group: each distinct value once, numbered in the
// order of its first appearance, and every value's number.
//
// The values are the column's PLAIN bytes (each a 4-byte length and its bytes) with where each
// one starts. Distinct values are found through an open-addressing table (linear probing, a
// power-of-two number of slots, at most half of them used) whose slots hold a value's number
// and hash; a distinct value is kept as the place of its first appearance in the PLAIN bytes,
// never copied into an entry of its own.
#pragma once

#include "output/parquet/ThriftCompact.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::parquet {

class TDictionaryBuilder {
public:
    // Builds the dictionary of `plain` (values starting at `offsets`, at least one) and answers
    // whether it pays: its PLAIN values and the bit-packed numbers together take under three
    // quarters of `plain`. It stops, answering false, as soon as the distinct values pass
    // maxBytes, or their bytes and the numbers' least possible width already make it too large
    // to pay, whatever the values still to come.
    bool Build(std::span<const uint8_t> plain, std::span<const size_t> offsets, size_t maxBytes);

    // After a Build that answered true:
    std::span<const uint8_t> Bytes() const { return bytes_; }         // the dictionary page's values
    std::span<const uint32_t> Indices() const { return indices_; }    // every value's number
    size_t Size() const { return entries_.size(); }                    // distinct values
    // Each distinct value's PLAIN bytes (its length and its bytes), in the values given to Build.
    std::span<const std::span<const uint8_t>> Entries() const { return entries_; }
    int BitWidth() const { return bitWidth_; }

private:
    struct TSlot {
        uint32_t entry;  // the value's number + 1; 0: free
        uint32_t hash;   // the hash's upper half, compared before the bytes
    };
    void Grow();

    std::vector<TSlot> slots_;
    std::vector<std::span<const uint8_t>> entries_;  // each distinct value's PLAIN bytes
    std::vector<uint64_t> hashes_;                   // and its hash
    TBytes bytes_;
    std::vector<uint32_t> indices_;
    int bitWidth_ = 1;
};

}  // namespace qz::parquet
