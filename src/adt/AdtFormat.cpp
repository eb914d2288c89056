/*
 * Extracts text from the table header and field descriptors, and rebuilds a descriptor from its
 * file bytes into the little-endian layout that FieldDescriptor's accessors read. The rewritten
 * positions overlap the bytes they come from, so all four values are read out first.
 */
#include "adt/AdtFormat.h"

#include <algorithm>

namespace qz {

std::string TableHeader::PasswordText() const {
    const std::span<const uint8_t> area = PasswordArea();
    const auto end = std::find(area.begin(), area.end(), uint8_t{0});
    return std::string(area.begin(), end);
}

FieldDescriptor FieldDescriptor::FromFile(std::span<const uint8_t, kFieldDescriptorSize> file) {
    const ByteReader in(std::as_bytes(file));
    // Every value is read from the file's bytes before any is rewritten.
    const uint16_t type = in.u16be(128);
    const uint32_t offset = in.u16le(131);
    const uint16_t length = in.u16le(135);
    // Bytes 137 to 139 as one 24-bit big-endian number: 00 01 02 gives 0x000102 = 258.
    const uint32_t decimals = uint32_t{in.u8(137)} << 16 | uint32_t{in.u8(138)} << 8 | in.u8(139);

    FieldDescriptor d;
    std::copy(file.begin(), file.end(), d.Bytes.begin());
    auto put = [&d](size_t pos, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) d.Bytes[pos + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(128, type, 2);
    put(130, offset, 4);
    put(134, length, 2);
    put(136, decimals, 4);
    return d;
}

std::string FieldDescriptor::FieldName() const {
    const auto begin = Bytes.begin();
    const auto end = std::find(begin, begin + kFieldNameSize, uint8_t{0});
    return std::string(begin, end);
}

}  // namespace qz
