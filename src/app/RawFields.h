// The bytes of fields as the table file holds them, for the output options that need more than
// the decoded value: NChar and NVarChar text as UTF-16 (the decoded value is already 8-bit
// text), and RAW values untrimmed (the decoded value loses its blanks and control bytes at both
// ends, which corrupts binary keys).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adt/ByteReader.h"

namespace qz {

class TADT;
class TStream;

class TRawFields {
public:
    // The layout of the table that the reader has loaded from the start of its table stream.
    explicit TRawFields(TADT& reader);

    // Makes record n, which lies wholly in the table file, the current record. Records are read
    // through a read-ahead window, so reading them in order costs one read per window.
    void Load(int64_t n);
    // The FieldLength bytes of a field of the current record; bytes that the field's offset and
    // length place outside the record read as zero, as they do for the reader.
    ByteReader Field(int32_t column) const;

private:
    struct FieldSpan {
        int64_t start = 0;  // position in the record's data (record byte 1 is position 0)
        uint32_t length = 0;
    };

    TStream* stream_ = nullptr;  // the reader's table stream (borrowed)
    int64_t dataStart_ = 0;
    int64_t recordLength_ = 0;
    int64_t fileSize_ = 0;
    std::vector<FieldSpan> fields_;
    std::vector<std::byte> window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
    ByteReader record_;
};

}  // namespace qz
