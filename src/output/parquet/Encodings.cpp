/*
 * Writes the RLE/bit-packed hybrid used for definition levels and dictionary numbers, along with
 * PLAIN booleans, little-endian 32-bit integers and big-endian decimal bytes. AppendHybrid walks
 * the values once. Each stretch of eight or more equal values becomes a repeated run. Everything
 * else becomes bit-packed groups of eight, which end only where such a stretch begins on a group
 * boundary or where the values end. AppendDefinitionLevels reserves four bytes, writes the runs
 * after them and then fills in the runs' length.
 */
#include "output/parquet/Encodings.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace qz::parquet {
namespace {

template <typename T>
size_t RunLength(std::span<const T> values, size_t from) {
    // from must index a value, so the result is at least 1.
    size_t to = from + 1;
    while (to < values.size() && values[to] == values[from]) ++to;
    return to - from;
}

template <typename T>
void AppendHybrid(std::span<const T> values, int bitWidth, TBytes& out) {
    if (bitWidth < 1 || bitWidth > 32) throw std::logic_error("RLE bit width out of range");
    // A repeated run stores its value in whole bytes: widths 1 to 8 take one byte, 9 to 16 take
    // two, and so on up to four bytes.
    const size_t valueBytes = (static_cast<size_t>(bitWidth) + 7) / 8;
    const size_t n = values.size();
    size_t i = 0;
    while (i < n) {
        const size_t run = RunLength(values, i);
        // The run header's low bit 0 marks a repeated run, and the count sits above it.
        if (run >= 8) {
            AppendVarint(out, static_cast<uint64_t>(run) << 1);
            const uint64_t v = values[i];
            for (size_t b = 0; b < valueBytes; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
            i += run;
            continue;
        }
        // Groups of eight until a repeated run starts on a group boundary, or the values end.
        const size_t start = i;
        // Only group boundaries are checked for a run of eight. Take 3 distinct values followed by
        // 10 equal ones: the first group takes indices 0 to 7, only 5 equal values start at 8, so
        // a second group takes 8 to 12 and is padded to 16.
        size_t groups = 0;
        do {
            i = std::min(i + 8, n);
            ++groups;
        } while (i < n && RunLength(values, i) < 8);
        // Low bit 1 marks a bit-packed run, and the count is in groups, not values.
        AppendVarint(out, static_cast<uint64_t>(groups) << 1 | 1);
        uint64_t bits = 0;
        int held = 0;
        for (size_t k = start; k < start + groups * 8; ++k) {
            // Positions past n pad the last group with zeros. Only the final run can reach them,
            // because every earlier run ends on a full group.
            const uint64_t v = k < n ? static_cast<uint64_t>(values[k]) : 0;
            bits |= v << held;
            held += bitWidth;
            // Eight values of bitWidth bits make a whole number of bytes, so nothing is left in
            // bits when a run ends.
            while (held >= 8) {
                out.push_back(static_cast<uint8_t>(bits));
                bits >>= 8;
                held -= 8;
            }
        }
    }
}

}  // namespace

void AppendRleHybrid(std::span<const uint8_t> values, int bitWidth, TBytes& out) {
    AppendHybrid(values, bitWidth, out);
}

void AppendRleHybrid(std::span<const uint32_t> values, int bitWidth, TBytes& out) {
    AppendHybrid(values, bitWidth, out);
}

void AppendDefinitionLevels(std::span<const uint8_t> levels, TBytes& out) {
    // The runs' size is unknown until they are written. Four placeholder bytes are reserved, then
    // overwritten little-endian with a length that excludes the four bytes themselves.
    const size_t lengthAt = out.size();
    out.resize(lengthAt + 4);
    AppendHybrid(levels, 1, out);
    const auto length = static_cast<uint32_t>(out.size() - lengthAt - 4);
    for (int b = 0; b < 4; ++b) out[lengthAt + b] = static_cast<uint8_t>(length >> (8 * b));
}

void AppendPlainBooleans(std::span<const uint8_t> values, TBytes& out) {
    uint8_t byte = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        // Value k sets bit k % 8 of the current byte, least significant first. For example, 1, 0,
        // 1 gives the byte 5.
        if (values[k]) byte |= static_cast<uint8_t>(1u << (k % 8));
        if (k % 8 == 7) {
            out.push_back(byte);
            byte = 0;
        }
    }
    // A partial last byte is still written, with its high bits zero.
    if (values.size() % 8 != 0) out.push_back(byte);
}

// bit_width(0) is 0, so a single number still gets width 1. maxValue 255 gives 8, and 256 gives 9.
int BitWidthFor(uint32_t maxValue) { return std::max(1, static_cast<int>(std::bit_width(maxValue))); }

void AppendLe32(TBytes& out, uint32_t value) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

void PutBigEndian(__int128 value, std::span<uint8_t> out) {
    // Byte b from the end holds bits 8b to 8b+7. For example, -2 in four bytes becomes FF FF FF
    // FE.
    if (out.size() > 16) throw std::logic_error("a decimal has at most 16 bytes");
    // The arithmetic shift carries the sign into every byte above the number's own.
    for (size_t b = 0; b < out.size(); ++b) out[out.size() - 1 - b] = static_cast<uint8_t>(value >> (8 * b));
}

}  // namespace qz::parquet
