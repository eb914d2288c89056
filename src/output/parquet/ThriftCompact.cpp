/*
 * Encodes Thrift compact-protocol structs into a byte buffer. FieldHeader packs each field's type
 * together with the distance of its id from the previous field in the same struct. lastIds_ holds
 * that previous id for each open struct, so BeginStruct or BeginElementStruct must pair with
 * EndStruct, and nothing may be written after the outermost struct closes.
 */
#include "output/parquet/ThriftCompact.h"

#include <stdexcept>

namespace qz::parquet {

void AppendVarint(TBytes& out, uint64_t value) {
    // Seven bits per byte, low bits first, with the high bit marking that more bytes follow: 300
    // becomes AC 02.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

uint64_t ZigZag(int64_t value) {
    // Maps small magnitudes to small codes: 0→0, -1→1, 1→2, -2→3. value >> 63 is all ones for a
    // negative value and zero otherwise.
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

TCompactWriter::TCompactWriter(TBytes& out) : out_(out) { lastIds_.push_back(0); }

void TCompactWriter::FieldHeader(int16_t id, TThriftType type) {
    if (lastIds_.empty()) throw std::logic_error("Thrift field written after the outermost struct closed");
    const int delta = id - lastIds_.back();
    // Example: id 3 after id 1 is a single byte whose high nibble is 2. A delta of zero, a
    // negative delta or one over 15 takes the plain type byte followed by the zigzag id.
    if (delta > 0 && delta <= 15) {
        out_.push_back(static_cast<uint8_t>(delta << 4 | static_cast<uint8_t>(type)));
    } else {
        out_.push_back(static_cast<uint8_t>(type));
        AppendVarint(out_, ZigZag(id));
    }
    lastIds_.back() = id;
}

void TCompactWriter::FieldI32(int16_t id, int32_t value) {
    FieldHeader(id, TThriftType::I32);
    AppendVarint(out_, ZigZag(value));
}

void TCompactWriter::FieldI64(int16_t id, int64_t value) {
    FieldHeader(id, TThriftType::I64);
    AppendVarint(out_, ZigZag(value));
}

void TCompactWriter::FieldI16(int16_t id, int16_t value) {
    FieldHeader(id, TThriftType::I16);
    AppendVarint(out_, ZigZag(value));
}

void TCompactWriter::FieldByte(int16_t id, int8_t value) {
    FieldHeader(id, TThriftType::Byte);
    out_.push_back(static_cast<uint8_t>(value));
}

void TCompactWriter::FieldBool(int16_t id, bool value) {
    // The value travels in the type nibble, so no payload byte follows.
    FieldHeader(id, value ? TThriftType::BoolTrue : TThriftType::BoolFalse);
}

void TCompactWriter::FieldBinary(int16_t id, std::string_view value) {
    FieldHeader(id, TThriftType::Binary);
    ElementBinary(value);
}

void TCompactWriter::BeginStruct(int16_t id) {
    FieldHeader(id, TThriftType::Struct);
    lastIds_.push_back(0);
}

void TCompactWriter::BeginList(int16_t id, TThriftType element, int64_t size) {
    FieldHeader(id, TThriftType::List);
    // Sizes under 15 share a byte with the element type. Larger sizes put 0xF in the high nibble
    // and follow it with a varint.
    if (size < 15) {
        out_.push_back(static_cast<uint8_t>(size << 4 | static_cast<uint8_t>(element)));
    } else {
        out_.push_back(static_cast<uint8_t>(0xF0 | static_cast<uint8_t>(element)));
        AppendVarint(out_, static_cast<uint64_t>(size));
    }
}

void TCompactWriter::ElementI32(int32_t value) { AppendVarint(out_, ZigZag(value)); }

void TCompactWriter::ElementI64(int64_t value) { AppendVarint(out_, ZigZag(value)); }

void TCompactWriter::ElementBinary(std::string_view value) {
    AppendVarint(out_, value.size());
    out_.insert(out_.end(), value.begin(), value.end());
}

// List elements have no field header, so only a new id scope is opened.
void TCompactWriter::BeginElementStruct() { lastIds_.push_back(0); }

void TCompactWriter::ElementEncoded(std::span<const uint8_t> structBytes) {
    out_.insert(out_.end(), structBytes.begin(), structBytes.end());
}

void TCompactWriter::EndStruct() {
    if (lastIds_.empty()) throw std::logic_error("Thrift struct closed twice");
    // The stop byte 0 ends the struct, and popping lets the outer struct's id deltas resume.
    out_.push_back(0);
    lastIds_.pop_back();
}

}  // namespace qz::parquet
