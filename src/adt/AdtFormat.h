// The Advantage table file (.adt) and memo file (.adm) as this reader understands them.
//
// TABLE FILE. Integers are unsigned little-endian unless said otherwise.
//
//   position          width                     content
//   0                 400                       table header
//   400               200 x FieldCount          one field descriptor per field, column order
//   DataStart         RecordLength x records    the records, back to back
//
// TABLE HEADER (400 bytes; all are kept, only these are interpreted)
//
//   offset  width  name           meaning
//   24      4      RecordCount    records in the file, deleted ones included
//   32      4      DataStart      file position of record 0
//   36      4      RecordLength   bytes per record
//   40      4      FirstDeleted   1-based number of a deleted record (head of the deleted
//                                 chain); 0 when there is none
//   56      20     PasswordArea   the password as 8-bit text, ended by the first NUL or the
//                                 end of the area; all zero means the table is not encrypted
//   358     2      FieldCount     number of field descriptors
//
// FIELD DESCRIPTOR (200 bytes). Four values are rewritten in place when the table is loaded,
// so that every consumer reads plain little-endian values; all four are read from the file's
// bytes before any is rewritten. Other bytes stay as read.
//
//   offset  width  name           in the file                      in memory after loading
//   0       128    FieldName      8-bit text, ended by the first   unchanged
//                                 NUL or the end of the area
//   128     2      FieldType      big-endian 16-bit type code      little-endian 16-bit code
//                                 (byte 129 alone in real tables)  (byte 128 = file byte 129)
//   130     4      FieldOffset    bytes 131 (low) and 132 (high);  32-bit value
//                                 130 and 133 are not used
//   134     2      FieldLength    little-endian 16-bit value of    little-endian 16-bit value
//                                 bytes 135 and 136                at 134
//   136     4      FieldDecimals  bytes 137 to 139, big-endian     32-bit value at 136; only
//                                                                  zero / non-zero matters
//
// RECORDS. Record n (from 0) is the RecordLength bytes at DataStart + n x RecordLength. Byte 0
// is not used. Bytes 1 to 4 hold a little-endian link: a non-zero link L marks record L - 1 as
// deleted (in a deleted record the link names the next member of the deleted chain; every
// non-zero link counts, the chain is not followed). A field's bytes are the FieldLength bytes
// from record byte FieldOffset; a byte outside record bytes 1 .. RecordLength - 1 reads as zero.
// Only records that lie wholly in the file are read.
//
// MEMO FILE (.adm beside the table). Memo, Binary, Image, VarChar and NMemo fields hold a
// reference in the record: block number (bytes 0-3) and length in bytes (4-7, signed).
//
//   position            width    content
//   0                   8        memo header: bytes 4-7 hold BlockSize, big-endian; a
//                                BlockSize of 0 counts as no memo file
//   block x BlockSize   length   the memo's bytes (UTF-16LE text for NMemo), as many as the
//                                file holds
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "adt/ByteReader.h"

namespace qz {

inline constexpr size_t kTableHeaderSize = 400;
inline constexpr size_t kFieldDescriptorSize = 200;
inline constexpr size_t kFieldNameSize = 128;
inline constexpr size_t kPasswordAreaOffset = 56;
inline constexpr size_t kPasswordAreaSize = 20;
inline constexpr size_t kMemoHeaderSize = 8;

// Field type codes, the index into the table of field types (adt/FieldTypes.h).
enum TAdtFieldType : uint16_t {
    aftUnknow = 0,
    aftLogical = 1,
    aftNumeric = 2,
    aftDate = 3,
    aftString = 4,
    aftMemo = 5,
    aftBinary = 6,
    aftImage = 7,
    aftVarChar = 8,
    aftCompactDate = 9,
    aftDouble = 10,
    aftInteger = 11,
    aftShortInt = 12,
    aftTime = 13,
    aftTimeStamp = 14,
    aftAutoInc = 15,
    aftRaw = 16,
    aftCurrency = 17,
    aftMoney = 18,
    aftLongLong = 19,
    aftCIString = 20,
    aftRowVersion = 21,
    aftModTime = 22,
    aftType23 = 23,
    aftType24 = 24,
    aftType25 = 25,
    aftNChar = 26,
    aftNVarChar = 27,
    aftNMemo = 28,
};
inline constexpr uint16_t kFieldTypeCount = 29;

// The table header as read (400 bytes) with accessors for the values the reader interprets.
struct TableHeader {
    std::array<uint8_t, kTableHeaderSize> Bytes{};

    ByteReader Reader() const { return ByteReader(std::as_bytes(std::span(Bytes))); }
    uint32_t RecordCount() const { return Reader().u32le(24); }
    uint32_t DataStart() const { return Reader().u32le(32); }
    uint32_t RecordLength() const { return Reader().u32le(36); }
    uint32_t FirstDeleted() const { return Reader().u32le(40); }
    uint16_t FieldCount() const { return Reader().u16le(358); }
    std::span<const uint8_t> PasswordArea() const {
        return std::span(Bytes).subspan(kPasswordAreaOffset, kPasswordAreaSize);
    }
    // The password's text: the area up to its first NUL byte.
    std::string PasswordText() const;
};

// A field descriptor in its in-memory form (see the table above).
struct FieldDescriptor {
    std::array<uint8_t, kFieldDescriptorSize> Bytes{};

    // Builds the in-memory form from the descriptor's bytes as they stand in the file.
    static FieldDescriptor FromFile(std::span<const uint8_t, kFieldDescriptorSize> file);

    ByteReader Reader() const { return ByteReader(std::as_bytes(std::span(Bytes))); }
    // The name up to its first NUL byte (at most 128 characters).
    std::string FieldName() const;
    uint16_t FieldType() const { return Reader().u16le(128); }
    uint32_t FieldOffset() const { return Reader().u32le(130); }
    uint16_t FieldLength() const { return Reader().u16le(134); }
    uint32_t FieldDecimals() const { return Reader().u32le(136); }
};

}  // namespace qz
