// The writing half of Thrift's compact protocol: the encoding of every Parquet page header and of
// the file's footer. Only what those structures use is here.
//
//   varint      7 bits a byte, least significant group first, high bit set on all but the last
//   i16/i32/i64 zigzag ((n << 1) ^ (n >> 63)) then varint
//   byte (i8)   one raw byte
//   binary      varint length, then the bytes
//   field       one byte (id delta << 4 | type) when the id is 1..15 above the previous field's
//               id in the same struct; else the type byte alone followed by the id as an i16
//   bool field  the type itself is the value: 1 true, 2 false; no value bytes follow
//   list        one byte (size << 4 | element type) for sizes below 15; else 0xF0 | element
//               type followed by the size as a varint; the elements follow without headers
//   struct      its fields, then a stop byte 0; field ids count afresh inside each struct
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qz::parquet {

using TBytes = std::vector<uint8_t>;

enum class TThriftType : uint8_t {
    BoolTrue = 1,
    BoolFalse = 2,
    Byte = 3,
    I16 = 4,
    I32 = 5,
    I64 = 6,
    Double = 7,
    Binary = 8,
    List = 9,
    Struct = 12,
};

void AppendVarint(TBytes& out, uint64_t value);
uint64_t ZigZag(int64_t value);

// Appends one struct to a byte buffer. The outermost struct is open from construction; every
// BeginStruct / BeginElementStruct needs its EndStruct, and the last EndStruct closes the
// outermost one. Lists are written by their header and then their elements, in order.
class TCompactWriter {
public:
    explicit TCompactWriter(TBytes& out);

    void FieldI32(int16_t id, int32_t value);
    void FieldI64(int16_t id, int64_t value);
    void FieldI16(int16_t id, int16_t value);
    void FieldByte(int16_t id, int8_t value);
    void FieldBool(int16_t id, bool value);
    void FieldBinary(int16_t id, std::string_view value);
    void BeginStruct(int16_t id);
    void BeginList(int16_t id, TThriftType element, int64_t size);

    void ElementI32(int32_t value);
    void ElementI64(int64_t value);
    void ElementBinary(std::string_view value);
    void BeginElementStruct();
    // A struct element encoded earlier by another writer (its bytes end with the stop byte).
    void ElementEncoded(std::span<const uint8_t> structBytes);

    void EndStruct();
    // True once the outermost struct is closed.
    bool Closed() const { return lastIds_.empty(); }

private:
    void FieldHeader(int16_t id, TThriftType type);

    TBytes& out_;
    std::vector<int16_t> lastIds_;
};

}  // namespace qz::parquet
