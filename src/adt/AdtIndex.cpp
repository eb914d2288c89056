/*
 * Reads an index file's tag definitions by following pointers from page 0. Run checks the file
 * header and reserves page 1, WalkDirectory collects the directory's (tag name, header page)
 * entries depth-first, and ReadTag reads each tag's header and expression page and checks its
 * key-tree root. IndexWalk keeps one page buffer that every read reuses, and a set of reached
 * pages so that each page is taken at most once. Every refusal throws EQziIndexException through
 * Damaged, Unsupported or Unreadable; a leaf's disagreeing free-byte count is only collected as a
 * warning.
 */
#include "adt/AdtIndex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_set>

#include "adt/ByteReader.h"

namespace qz {

namespace msg {
// The three message builders share one shape: the file's name in quotes, then the detail, with a
// closing full stop added.
std::string IndexDamaged(const std::string& name, const std::string& detail) {
    return "The index file \"" + name + "\" is damaged: " + detail + ".";
}
std::string IndexLayoutUnsupported(const std::string& name, const std::string& detail) {
    return "The index file \"" + name + "\" has a page layout this reader does not support: " + detail + ".";
}
std::string IndexUnreadable(const std::string& name, const std::string& detail) {
    return "The index file \"" + name + "\" is unreadable (possibly encrypted): " + detail + ".";
}
}  // namespace msg

namespace {

// Header page (file header and tag headers).
constexpr size_t kHeaderRoot = 0;
constexpr size_t kHeaderKeyLength = 12;
constexpr size_t kHeaderOptions = 14;
constexpr size_t kHeaderPadByte = 15;
constexpr size_t kHeaderPageSize = 18;
constexpr size_t kHeaderDescending = 502;
constexpr size_t kHeaderConditionSize = 506;
constexpr size_t kHeaderExpressionSize = 510;

// Options byte.
constexpr uint8_t kOptionUnique = 0x01;
constexpr uint8_t kOptionCondition = 0x08;
constexpr uint8_t kOptionsKnown = 0x69;  // unique, condition, compact, compound

// The tag directory's keys.
constexpr uint16_t kDirectoryKeyLength = 128;
constexpr uint8_t kDirectoryPad = 0x20;

// Node header.
constexpr size_t kNodeAttributes = 0;
constexpr size_t kNodeEntryCount = 2;
constexpr size_t kNodeHeaderSize = 12;
constexpr uint16_t kNodeRoot = 0x01;
constexpr uint16_t kNodeLeaf = 0x02;

// Leaf header, after the node header.
constexpr size_t kLeafFreeBytes = 12;
constexpr size_t kLeafRecordMask = 14;
constexpr size_t kLeafDupMask = 18;
constexpr size_t kLeafTrailMask = 19;
constexpr size_t kLeafRecordBits = 20;
constexpr size_t kLeafDupBits = 21;
constexpr size_t kLeafTrailBits = 22;
constexpr size_t kLeafEntrySize = 23;
constexpr size_t kLeafEntries = 24;

// Interior entry: key, then the record number and the child page, both big-endian.
constexpr size_t kInteriorEntryTail = 8;

using Page = std::array<std::byte, kIndexPageSize>;

// Turns a bit count into a mask; a shift by 64 would be undefined, so 64 or more gives all ones.
// Mask(3) = 7, Mask(0) = 0, Mask(32) = 0xFFFFFFFF.
uint64_t Mask(unsigned bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// Accepts only ASCII 0x20 to 0x7E. Empty text passes, so callers that need a non-empty text test
// for that on their own.
bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Zero-pads to at least `digits` hex digits: Hex(0x96, 2) gives "0x96" and Hex(3, 4) gives
// "0x0003".
std::string Hex(unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

std::string Num(uint64_t value) { return std::to_string(value); }

struct LeafEntry {
    // Always K bytes long once decoded: the shared prefix, the stored bytes and the restored pad
    // bytes.
    std::string key;  // K bytes, padding restored
    uint32_t record = 0;
};

class IndexWalk {
public:
    IndexWalk(TStream& stream, const std::string& name) : stream_(stream), name_(name) {}

    // The order matters: the size check sets pages_ before any Claim, and page 1 is claimed before
    // the directory walk so that no pointer can reuse it. A file of 1536 bytes gives pages 0 to 2.
    AdtIndexFile Run() {
        const int64_t size = stream_.Size();
        if (size <= 0) Damaged("the file is empty");
        if (size % static_cast<int64_t>(kIndexPageSize) != 0) {
            Damaged("its size of " + Num(static_cast<uint64_t>(size)) + " bytes is not a multiple of 512");
        }
        pages_ = static_cast<uint64_t>(size) / kIndexPageSize;

        Claim(0);
        const ByteReader header = Read(0, page_);
        const uint16_t keyLength = header.u16le(kHeaderKeyLength);
        if (keyLength != kDirectoryKeyLength) {
            Unsupported("the tag directory's key length is " + Num(keyLength) + ", not 128");
        }
        const uint16_t pageSize = header.u16le(kHeaderPageSize);
        // A page size of 0 is accepted as well as 512.
        if (pageSize != 0 && pageSize != kIndexPageSize) Unsupported("page 0 gives a page size of " + Num(pageSize));
        const uint8_t options = header.u8(kHeaderOptions);
        // Only bits outside 0x69 are refused: an options byte of 0x6B leaves 0x02 and throws.
        if ((options & ~kOptionsKnown) != 0) {
            Unsupported("page 0 has the unknown option bits " + Hex(options & ~kOptionsKnown & 0xFF, 2));
        }
        // The file header's expression page belongs to it, whatever it holds.
        if (pages_ > 1) Claim(1);

        // The directory's record numbers are tag-header pages, one tag per leaf entry.
        const std::vector<LeafEntry> directory = WalkDirectory(header.u32le(kHeaderRoot));
        AdtIndexFile file;
        file.Tags.reserve(directory.size());
        for (const LeafEntry& entry : directory) file.Tags.push_back(ReadTag(entry));
        file.Warnings = std::move(warnings_);
        return file;
    }

private:
    [[noreturn]] void Damaged(const std::string& detail) { throw EQziIndexException(msg::IndexDamaged(name_, detail)); }
    [[noreturn]] void Unsupported(const std::string& detail) {
        throw EQziIndexException(msg::IndexLayoutUnsupported(name_, detail));
    }
    [[noreturn]] void Unreadable(const std::string& detail) {
        throw EQziIndexException(msg::IndexUnreadable(name_, detail));
    }

    // Marks a page as reached: it must lie in the file and not have been reached before.
    void Claim(uint64_t page) {
        if (page >= pages_) Damaged("page " + Num(page) + " lies beyond the end of the file");
        if (!reached_.insert(page).second) Damaged("page " + Num(page) + " is reached twice");
    }

    // Page `page` (claimed before) into `into`, as a reader of exactly its 512 bytes.
    ByteReader Read(uint64_t page, Page& into) {
        const int64_t got = stream_.ReadAt(static_cast<int64_t>(page * kIndexPageSize), into.data(),
                                           static_cast<int64_t>(into.size()));
        if (got != static_cast<int64_t>(into.size())) Damaged("page " + Num(page) + " lies beyond the end of the file");
        return ByteReader(std::span<const std::byte>(into));
    }

    // The directory's entries in key order: the tree from `root`, depth first, children in order.
    std::vector<LeafEntry> WalkDirectory(uint32_t root) {
        struct Pending {
            uint32_t page;
            bool root;
        };
        std::vector<Pending> pending{{root, true}};
        std::vector<LeafEntry> entries;
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            Claim(next.page);
            const ByteReader node = Read(next.page, page_);
            const uint16_t attributes = CheckNode(next.page, node, next.root);
            if (attributes & kNodeLeaf) {
                std::vector<LeafEntry> leaf = DecodeLeaf(next.page, node, kDirectoryKeyLength, kDirectoryPad);
                for (size_t i = 0; i < leaf.size(); ++i) CheckTagName(next.page, i, leaf[i].key);
                std::move(leaf.begin(), leaf.end(), std::back_inserter(entries));
                continue;
            }
            const uint16_t count = node.u16le(kNodeEntryCount);
            const size_t entrySize = kDirectoryKeyLength + kInteriorEntryTail;
            // Each interior entry is 128 + 8 = 136 bytes, so at most 3 fit after the 12-byte
            // header: 12 + 3 x 136 = 420, while 4 would need 556.
            if (kNodeHeaderSize + count * entrySize > kIndexPageSize) {
                Unsupported("the interior node in page " + Num(next.page) + " holds " + Num(count) + " entries of " +
                            Num(entrySize) + " bytes");
            }
            // Pushed last to first, so that the first child is walked first.
            for (size_t i = count; i-- > 0;) {
                // The child's page is the second big-endian word after the key: for i = 1 it is at
                // 12 + 136 + 128 + 4 = 280.
                const size_t child = kNodeHeaderSize + i * entrySize + kDirectoryKeyLength + 4;
                pending.push_back({node.u32be(child), false});
            }
        }
        return entries;
    }

    // The node's attributes, checked against its place in the tree.
    uint16_t CheckNode(uint32_t page, const ByteReader& node, bool root) {
        const uint16_t attributes = node.u16le(kNodeAttributes);
        if (attributes > (kNodeRoot | kNodeLeaf)) {
            Unreadable("page " + Num(page) + " has the node attributes " + Hex(attributes, 4));
        }
        const bool markedRoot = (attributes & kNodeRoot) != 0;
        if (root && !markedRoot) {
            Unsupported("the root node in page " + Num(page) + " has the attributes " + Num(attributes));
        }
        if (!root && markedRoot) Damaged("page " + Num(page) + ", below the root, is marked as a root");
        return attributes;
    }

    // The keys of a leaf, rebuilt, with their record numbers.
    std::vector<LeafEntry> DecodeLeaf(uint32_t page, const ByteReader& node, uint16_t keyLength, uint8_t pad) {
        const uint16_t count = node.u16le(kNodeEntryCount);
        const uint32_t recordMask = node.u32le(kLeafRecordMask);
        const uint8_t dupMask = node.u8(kLeafDupMask);
        const uint8_t trailMask = node.u8(kLeafTrailMask);
        const unsigned recordBits = node.u8(kLeafRecordBits);
        const unsigned dupBits = node.u8(kLeafDupBits);
        const unsigned trailBits = node.u8(kLeafTrailBits);
        const size_t entrySize = node.u8(kLeafEntrySize);
        const std::string where = " in page " + Num(page);

        // These limits keep every shift below 64 and the entry value within a uint64_t, and let
        // the record fit in 32 bits.
        if (entrySize == 0 || entrySize > 8 || recordBits > 32 || dupBits > 8 || trailBits > 8 ||
            recordBits + dupBits + trailBits > 8 * entrySize) {
            Unsupported("the leaf" + where + " has entries of " + Num(entrySize) + " bytes with " + Num(recordBits) +
                        ", " + Num(dupBits) + " and " + Num(trailBits) + " bits");
        }
        // The masks must match the bit counts exactly; the masks are what extract the fields
        // below.
        if (recordMask != Mask(recordBits) || dupMask != Mask(dupBits) || trailMask != Mask(trailBits)) {
            Unsupported("the leaf" + where + " has masks that disagree with its bit counts");
        }
        // Where the entry table ends: 10 entries of 4 bytes end at 24 + 40 = 64, and no key byte
        // may lie below that.
        const size_t tableEnd = kLeafEntries + count * entrySize;
        if (tableEnd > kIndexPageSize) {
            Unsupported("the leaf" + where + " holds " + Num(count) + " entries of " + Num(entrySize) + " bytes");
        }

        std::vector<LeafEntry> entries;
        entries.reserve(count);
        std::string scratch;
        // Keys are packed downwards from the page end, so `end` falls by each entry's stored
        // count. Entry 0's bytes end at 512.
        size_t end = kIndexPageSize;  // where the key bytes of the next entry end
        for (size_t i = 0; i < count; ++i) {
            const ByteReader raw = node.Slice(static_cast<int64_t>(kLeafEntries + i * entrySize), entrySize);
            uint64_t value = 0;
            for (size_t b = 0; b < entrySize; ++b) value |= uint64_t{raw.u8(b)} << (8 * b);
            const uint32_t record = static_cast<uint32_t>(value & recordMask);
            const size_t dup = static_cast<size_t>((value >> recordBits) & dupMask);
            const size_t trail = static_cast<size_t>((value >> (recordBits + dupBits)) & trailMask);
            if (i == 0 && dup != 0) {
                Damaged("entry 0" + where + " shares " + Num(dup) + " bytes with a key before it");
            }
            if (dup + trail > keyLength) {
                Damaged("entry " + Num(i) + where + " cuts " + Num(dup + trail) + " bytes from a key of " +
                        Num(keyLength));
            }
            const size_t stored = keyLength - dup - trail;
            // Tested before subtracting, so that `end` cannot wrap below tableEnd.
            if (end < tableEnd + stored) {
                Damaged("the key bytes of entry " + Num(i) + where + " run into the entry table");
            }
            end -= stored;
            LeafEntry entry;
            entry.record = record;
            entry.key.reserve(keyLength);
            // Takes the prefix from the previous key, which is already full length, so dup never
            // exceeds its size. Entry 0 was required to have dup = 0.
            if (i > 0) entry.key.assign(entries.back().key, 0, dup);
            entry.key.append(node.Slice(static_cast<int64_t>(end), stored).Text(scratch));
            entry.key.append(trail, static_cast<char>(pad));
            entries.push_back(std::move(entry));
        }
        // After the loop, end - tableEnd is the gap actually left between the table and the keys.
        // A different stored count is only warned about.
        const uint16_t freeBytes = node.u16le(kLeafFreeBytes);
        if (freeBytes != end - tableEnd) {
            warnings_.push_back("The index file \"" + name_ + "\": the leaf in page " + Num(page) + " counts " +
                                Num(freeBytes) + " free bytes, but " + Num(end - tableEnd) + " are free.");
        }
        return entries;
    }

    // The key without its trailing spaces must be non-empty and printable; an all-space key makes
    // find_last_not_of return npos and is refused.
    void CheckTagName(uint32_t page, size_t i, const std::string& key) {
        const size_t last = key.find_last_not_of(static_cast<char>(kDirectoryPad));
        if (last == std::string::npos || !Printable(std::string_view(key).substr(0, last + 1))) {
            Damaged("the key of entry " + Num(i) + " in page " + Num(page) + " is not a tag name");
        }
    }

    // The header page is the directory entry's record number and the expression page follows it.
    // Both are claimed before reading, so two tags naming the same page throw.
    AdtIndexTag ReadTag(const LeafEntry& entry) {
        AdtIndexTag tag;
        // Safe to trim here because CheckTagName has already ensured that a non-space byte exists.
        tag.Name = entry.key.substr(0, entry.key.find_last_not_of(static_cast<char>(kDirectoryPad)) + 1);
        tag.HeaderPage = entry.record;
        const uint64_t headerPage = entry.record;
        const std::string where = "the tag \"" + tag.Name + "\" in page " + Num(headerPage);

        const uint64_t textPage = headerPage + 1;
        Claim(headerPage);
        Claim(textPage);
        const ByteReader header = Read(headerPage, page_);
        tag.RootPage = header.u32le(kHeaderRoot);
        tag.KeyLength = header.u16le(kHeaderKeyLength);
        tag.Options = header.u8(kHeaderOptions);
        tag.PadByte = header.u8(kHeaderPadByte);
        tag.Unique = (tag.Options & kOptionUnique) != 0;
        tag.Descending = header.u16le(kHeaderDescending) != 0;
        const size_t conditionSize = header.u16le(kHeaderConditionSize);
        const size_t expressionSize = header.u16le(kHeaderExpressionSize);
        // A tag key must be 1 to 240 bytes long; anything else is taken as unreadable rather than
        // damaged.
        if (tag.KeyLength == 0 || tag.KeyLength > kMaxIndexKeyLength) {
            Unreadable(where + " gives a key length of " + Num(tag.KeyLength));
        }
        // Each size counts its NUL, so it must be at least 1, and both texts must fit one page.
        // For example, "F1" with no condition gives sizes 3 and 1, and the condition is the lone
        // NUL at offset 3.
        if (expressionSize < 1 || conditionSize < 1 || expressionSize + conditionSize > kIndexPageSize) {
            Damaged(where + " gives text sizes of " + Num(expressionSize) + " and " + Num(conditionSize) +
                    " bytes, which do not fit an expression page");
        }

        const ByteReader texts = Read(textPage, page_);
        std::string scratch;
        // The slice leaves out the NUL; the byte at expressionSize - 1 must then be exactly 0.
        tag.Expression = texts.Slice(0, expressionSize - 1).Text(scratch);
        if (tag.Expression.empty() || !Printable(tag.Expression) || texts.u8(expressionSize - 1) != 0) {
            Unreadable("the key expression in page " + Num(textPage) + " is not printable text");
        }
        tag.Condition = texts.Slice(static_cast<int64_t>(expressionSize), conditionSize - 1).Text(scratch);
        if (!Printable(tag.Condition) || texts.u8(expressionSize + conditionSize - 1) != 0) {
            Unreadable("the FOR condition in page " + Num(textPage) + " is not printable text");
        }

        // The key tree's root must at least be a root node in the file.
        Claim(tag.RootPage);
        const ByteReader root = Read(tag.RootPage, page_);
        const uint16_t attributes = root.u16le(kNodeAttributes);
        if (attributes > (kNodeRoot | kNodeLeaf)) {
            Unreadable("page " + Num(tag.RootPage) + " has the node attributes " + Hex(attributes, 4));
        }
        if ((attributes & kNodeRoot) == 0) {
            Damaged("the key-tree root of the tag \"" + tag.Name + "\", page " + Num(tag.RootPage) +
                    ", is not marked as a root");
        }

        // A FOR condition wins over unknown option bits. It counts as present when its text is
        // longer than the NUL or the option bit is set. The tag is still returned, marked for
        // skipping.
        if (conditionSize > 1 || (tag.Options & kOptionCondition) != 0) {
            tag.Skip = TAdtTagSkip::Condition;
            tag.SkipReason = tag.Condition.empty()
                                 ? "the tag \"" + tag.Name + "\" is marked as having a FOR condition"
                                 : "the tag \"" + tag.Name + "\" has the FOR condition " + tag.Condition;
        } else if ((tag.Options & ~kOptionsKnown) != 0) {
            tag.Skip = TAdtTagSkip::UnknownOptions;
            tag.SkipReason = "the tag \"" + tag.Name + "\" has option bits this reader does not know (" +
                             Hex(tag.Options & ~kOptionsKnown & 0xFF, 2) + ")";
        }
        return tag;
    }

    // Both are references: the walk must not outlive the caller's stream and name.
    TStream& stream_;
    const std::string& name_;
    uint64_t pages_ = 0;
    // The one buffer every Read fills; see Read for how long a reader over it stays valid.
    Page page_{};
    std::unordered_set<uint64_t> reached_;
    std::vector<std::string> warnings_;
};

}  // namespace

// The walk object is a temporary, so its references to the stream and name only need to last for
// this call.
AdtIndexFile ReadAdtIndex(TStream& stream, const std::string& name) { return IndexWalk(stream, name).Run(); }

// The path also serves as the name in messages; the stream is released when the reading returns or
// throws.
AdtIndexFile ReadAdtIndexFile(const std::string& path) {
    const std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(path);
    return ReadAdtIndex(*stream, path);
}

}  // namespace qz
