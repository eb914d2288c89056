// The value and level encodings of the data pages.
//
// RLE / bit-packed hybrid (levels and dictionary indices), a sequence of runs:
//   repeated run    varint(count << 1), then the value in ceil(bit width / 8) bytes, little-endian
//   bit-packed run  varint(groups << 1 | 1), then groups * 8 values of bit width bits each,
//                   packed from the least significant bit of each byte upwards; only the last
//                   run of a page may pad its last group with zeros
// Definition levels put a 4-byte little-endian length of the runs before them; dictionary
// indices put one byte, the bit width, before them instead.
// PLAIN booleans are bit-packed the same way (bit width 1) with no header.
#pragma once

#include "output/parquet/ThriftCompact.h"

#include <cstdint>
#include <span>

namespace qz::parquet {

// Runs of eight or more equal values are repeated runs; everything else is bit-packed.
void AppendRleHybrid(std::span<const uint8_t> values, int bitWidth, TBytes& out);
void AppendRleHybrid(std::span<const uint32_t> values, int bitWidth, TBytes& out);

// Definition levels 0 (null) and 1 (value) as the length-prefixed hybrid of bit width 1.
void AppendDefinitionLevels(std::span<const uint8_t> levels, TBytes& out);

// Booleans (one byte 0 or 1 each) as PLAIN: one bit each, least significant bit first.
void AppendPlainBooleans(std::span<const uint8_t> values, TBytes& out);

// Bits needed for the numbers 0..maxValue; at least 1.
int BitWidthFor(uint32_t maxValue);

void AppendLe32(TBytes& out, uint32_t value);

// A decimal's unscaled value as big-endian two's complement filling `out` (at most 16 bytes);
// the caller has checked that it fits.
void PutBigEndian(__int128 value, std::span<uint8_t> out);

}  // namespace qz::parquet
