/*
 * Reads the stored bytes of a table's fields straight from the reader's table stream. The
 * constructor copies the record layout from the table header and field descriptors. Load moves a
 * shared read-ahead window to record n and sets the current record's bytes. Field then cuts one
 * column out of that record, so it only gives bytes after a Load.
 */
#include "app/RawFields.h"

#include <algorithm>
#include <span>

#include "adt/QzADT.h"
#include "platform/Streams.h"

namespace qz {

namespace {
constexpr int64_t kReadAhead = int64_t{1} << 20;
}  // namespace

TRawFields::TRawFields(TADT& reader) : stream_(reader.TableStream()) {
    TableHeader header;
    reader.GetTableHeader(header);
    dataStart_ = header.DataStart();
    recordLength_ = header.RecordLength();
    fileSize_ = stream_ != nullptr ? stream_->Size() : 0;
    fields_.resize(static_cast<size_t>(std::max(reader.FieldCount(), 0)));
    FieldDescriptor descriptor;
    for (int32_t i = 0; i < reader.FieldCount(); ++i) {
        reader.GetFieldDescriptor(i, descriptor);
        // The current record's view starts after the record's first byte (Load slices from 1), so
        // a descriptor offset of 1 becomes start 0.
        fields_[static_cast<size_t>(i)] = {static_cast<int64_t>(descriptor.FieldOffset()) - 1,
                                           descriptor.FieldLength()};
    }
}

void TRawFields::Load(int64_t n) {
    record_ = ByteReader();
    // The current record is cleared first, so a refused load leaves Field returning empty readers.
    if (stream_ == nullptr || recordLength_ <= 0 || n < 0) return;
    const int64_t position = dataStart_ + n * recordLength_;
    // The window is refilled only when the whole record does not lie inside it.
    if (position < windowStart_ || position + recordLength_ > windowStart_ + windowLength_) {
        // The read is one record or 1 MiB, whichever is larger, capped at the bytes left in the
        // file. For example, record length 100, file size 1500000 and position 1000000 give
        // min(1048576, 500000) = 500000.
        const int64_t want = std::max<int64_t>(0, std::min(std::max(recordLength_, kReadAhead), fileSize_ - position));
        // The buffer only grows, so later refills reuse it.
        if (static_cast<int64_t>(window_.size()) < want) window_.resize(static_cast<size_t>(want));
        windowStart_ = position;
        // ReadAt may return fewer bytes than were asked for; later steps go by the count it gives.
        windowLength_ = stream_->ReadAt(position, window_.data(), want);
    }
    // A file that shrank since it was loaded gives fewer bytes; the missing ones read as zero.
    const int64_t have = std::clamp<int64_t>(windowStart_ + windowLength_ - position, 0, recordLength_);
    const std::span<const std::byte> bytes(window_.data() + (position - windowStart_), static_cast<size_t>(have));
    record_ = ByteReader(bytes).Slice(1, static_cast<uint64_t>(recordLength_ - 1));
}

ByteReader TRawFields::Field(int32_t column) const {
    // A column outside the table gives an empty reader.
    if (column < 0 || static_cast<size_t>(column) >= fields_.size()) return ByteReader();
    const FieldSpan& f = fields_[static_cast<size_t>(column)];
    return record_.Slice(f.start, f.length);
}

}  // namespace qz
