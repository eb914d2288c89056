/*
 * Builds the bytes of a compound index file as 512-byte pages. BuildIndex first fixes the page
 * layout and records the page numbers in the image: the header, an empty expression page, a
 * directory that is either one leaf or an interior root over up to three leaves, then a header,
 * expression page and one key leaf per tag. It then fills the pages: HeaderPage writes the header
 * fields, LeafPage packs sorted entries with shared-prefix and trailing-pad compression described
 * by a LeafShape, and Put refuses any write past a page. Directory entries are tag names padded to
 * 128 bytes, each pointing at its tag's header page. The pages are concatenated and the caller's
 * patches applied last, growing the file when a patch reaches past its end.
 */
#include "IndexBuilder.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace qz::tablebuilder {

namespace {

// Page size; PagePosition in the header also multiplies by 512, so both must change together.
constexpr size_t kPage = 512;
constexpr uint16_t kNameLength = 128;
// Bytes before a leaf's entry table.
constexpr size_t kLeafHeader = 24;
// Bytes before the first key/record/page triple of an interior node.
constexpr size_t kNodeHeader = 12;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("IndexBuilder: " + what); }

// Throws instead of growing, so every page stays exactly kPage bytes.
void Put(std::string& page, size_t offset, const std::string& bytes) {
    if (offset + bytes.size() > page.size()) Fail("write past the page");
    page.replace(offset, bytes.size(), bytes);
}

void PutByte(std::string& page, size_t offset, uint8_t v) { Put(page, offset, std::string(1, static_cast<char>(v))); }

// How the entries of a leaf are packed: bits of record number, duplicate and trailing counts,
// and bytes per entry.
struct LeafShape {
    unsigned recordBits = 0, dupBits = 0, trailBits = 0, entrySize = 0;
};

// The directory's shape, and a key tree's: duplicate and trailing counts wide enough for K,
// three-byte entries (four once K needs more than six bits).
LeafShape DirectoryShape() { return {32, 8, 8, 6}; }
// Duplicate and trailing counts up to keyLength need bit_width(keyLength) bits each, and the
// record number gets the rest of the entry. Key length 10 gives 4 bits each in a 3-byte entry with
// 16 record bits; key length 100 gives 7 bits each in a 4-byte entry with 18 record bits.
LeafShape KeyTreeShape(uint16_t keyLength) {
    const unsigned bits = static_cast<unsigned>(std::bit_width(keyLength));
    const unsigned size = bits <= 6 ? 3 : 4;
    return {8 * size - 2 * bits, bits, bits, size};
}

// Guards the shift by 64, which is undefined for a 64-bit value.
uint64_t Mask(unsigned bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

struct Entry {
    std::string key;  // keyLength bytes, padded
    uint32_t record = 0;
};

// Number of pad bytes at the end of key; a key made only of pad counts as all trailing.
size_t Trailing(const std::string& key, char pad) {
    const size_t last = key.find_last_not_of(pad);
    return last == std::string::npos ? key.size() : key.size() - last - 1;
}

// A leaf node holding the entries (in the order given) with the engine's compression.
std::string LeafPage(uint16_t attributes, const std::vector<Entry>& entries, uint16_t keyLength, uint8_t pad,
                     const LeafShape& shape) {
    // Writes attributes, entry count, then left and right siblings as FFFFFFFF (none; callers may
    // overwrite them). Bytes 14-23 take the shape's masks, bit widths and entry size. The
    // free-space count at 12 is written last, once the keys are placed.
    std::string page(kPage, '\0');
    Put(page, 0, Le16(attributes));
    Put(page, 2, Le16(static_cast<uint16_t>(entries.size())));
    Put(page, 4, Le32(0xFFFFFFFF));
    Put(page, 8, Le32(0xFFFFFFFF));
    Put(page, 14, Le32(static_cast<uint32_t>(Mask(shape.recordBits))));
    PutByte(page, 18, static_cast<uint8_t>(Mask(shape.dupBits)));
    PutByte(page, 19, static_cast<uint8_t>(Mask(shape.trailBits)));
    PutByte(page, 20, static_cast<uint8_t>(shape.recordBits));
    PutByte(page, 21, static_cast<uint8_t>(shape.dupBits));
    PutByte(page, 22, static_cast<uint8_t>(shape.trailBits));
    PutByte(page, 23, static_cast<uint8_t>(shape.entrySize));

    const char padChar = static_cast<char>(pad);
    // The entry table grows up from kLeafHeader while key bytes are placed downward from the page
    // end; the two must not cross.
    const size_t tableEnd = kLeafHeader + entries.size() * shape.entrySize;
    size_t end = kPage;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].key;
        if (key.size() != keyLength) Fail("a key of the wrong length");
        const size_t trail = Trailing(key, padChar);
        size_t dup = 0;
        if (i > 0) {
            const std::string& prev = entries[i - 1].key;
            const size_t common = static_cast<size_t>(std::mismatch(prev.begin(), prev.end(), key.begin()).first - prev.begin());
            // Bytes shared with the previous key, capped so that neither key's trailing pad counts
            // as shared. With length 8 and space pad, 'AB' followed by 'AB' shares all 8 bytes,
            // but both caps are 2, so dup is 2.
            dup = std::min({common, keyLength - Trailing(prev, padChar), keyLength - trail});
        }
        // Only the middle bytes are stored: length minus shared prefix minus trailing pad. In the
        // example above that is 8 - 2 - 6 = 0.
        const size_t stored = keyLength - dup - trail;
        if (end < tableEnd + stored) Fail("the keys do not fit one leaf");
        end -= stored;
        Put(page, end, key.substr(dup, stored));
        // Record number in the low bits, then dup, then trail, written little-endian in entrySize
        // bytes. Record 5 with dup 2 and trail 6 in a 16/4/4 shape gives 5 | 2<<16 | 6<<20.
        const uint64_t value = uint64_t{entries[i].record} | uint64_t{dup} << shape.recordBits |
                               uint64_t{trail} << (shape.recordBits + shape.dupBits);
        std::string bytes(shape.entrySize, '\0');
        for (size_t b = 0; b < shape.entrySize; ++b) bytes[b] = static_cast<char>(value >> (8 * b));
        Put(page, kLeafHeader + i * shape.entrySize, bytes);
    }
    // Free bytes between the end of the entry table and the lowest stored key.
    Put(page, 12, Le16(static_cast<uint16_t>(end - tableEnd)));
    return page;
}

// A header page (the file header when `fileHeader`).
std::string HeaderPage(uint32_t root, uint16_t keyLength, uint8_t options, uint8_t pad, bool descending,
                       size_t conditionSize, size_t expressionSize, bool fileHeader) {
    // Byte 0 takes the root page, byte 8 a 1 only in the file header, bytes 12-15 key length,
    // options and pad, and byte 16 the value 1024. Near the page end go the descending flag and
    // the sizes, counting the NUL, of the condition and expression texts.
    std::string page(kPage, '\0');
    Put(page, 0, Le32(root));
    if (fileHeader) Put(page, 8, Le32(1));
    Put(page, 12, Le16(keyLength));
    PutByte(page, 14, options);
    PutByte(page, 15, pad);
    Put(page, 16, Le16(1024));
    Put(page, 502, Le16(descending ? 1 : 0));
    Put(page, 506, Le16(static_cast<uint16_t>(conditionSize)));
    Put(page, 510, Le16(static_cast<uint16_t>(expressionSize)));
    return page;
}

// Fills up to length with the pad byte; longer input throws rather than being cut.
std::string Padded(const std::string& bytes, uint16_t length, uint8_t pad) {
    if (bytes.size() > length) Fail("a key longer than the key length");
    return bytes + std::string(length - bytes.size(), static_cast<char>(pad));
}

}  // namespace

// Interior-node triples store record and page big-endian, unlike the little-endian header fields.
std::string Be32(uint32_t v) {
    std::string out(4, '\0');
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * (3 - i)));
    return out;
}

// Reuses TableImage's file writing for the index bytes.
void IndexImage::Save(const std::string& path) const {
    TableImage image;
    image.adt = bytes;
    image.Save(path);
}

IndexImage BuildIndex(const std::vector<TagSpec>& tags, const IndexOptions& options) {
    IndexImage image;

    // Pages: 0 file header, 1 its expression page, 2 the directory (root, then its leaves when
    // it has an interior root), then three pages per tag.
    const size_t perLeaf = options.directoryLeafEntries;
    // Rounds up, and is at least one when n > 0, so zero tags still get one empty leaf. Seven tags
    // at 3 per leaf make 3 leaves; ten would make 4 and be refused.
    const size_t leafCount = perLeaf == 0 ? 0 : std::max<size_t>(1, (tags.size() + perLeaf - 1) / perLeaf);
    if (leafCount > 3) Fail("more directory leaves than one interior root holds");
    // Tag pages start after the directory: page 3 with a single-leaf directory, 3 + leaves
    // otherwise. Each tag takes three pages, so tag i's header is firstTagPage + 3i.
    const uint32_t firstTagPage = static_cast<uint32_t>(3 + leafCount);
    for (size_t i = 0; i < tags.size(); ++i) image.tagHeaders.push_back(firstTagPage + static_cast<uint32_t>(3 * i));

    std::vector<Entry> directory;
    for (size_t i = 0; i < tags.size(); ++i) {
        // A directory entry's record number is the page of the tag's header.
        directory.push_back({Padded(tags[i].name, kNameLength, 0x20), image.tagHeaders[i]});
    }
    // Sorted by padded name, then page. LeafPage's prefix compression and the root's per-leaf
    // highest keys depend on this order.
    std::sort(directory.begin(), directory.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.record < b.record;
    });

    std::vector<std::string> pages;
    // File header: its root is page 2, the directory, keyed by 128-byte space-padded names.
    pages.push_back(HeaderPage(2, kNameLength, 0x60, 0x20, false, 1, 1, true));
    pages.emplace_back(kPage, '\0');
    if (leafCount == 0) {
        // A leaf that is the root gets attributes 3; leaves under an interior root get 2 and the
        // root gets 1.
        pages.push_back(LeafPage(3, directory, kNameLength, 0x20, DirectoryShape()));
        image.directoryLeaves.push_back(2);
    } else {
        // Interior root: attribute 1, the leaf count and no siblings, then per leaf a triple of
        // its highest key, that key's record and the leaf's page. The triples are 136 bytes apart,
        // starting at byte 12.
        std::string root(kPage, '\0');
        Put(root, 0, Le16(1));
        Put(root, 2, Le16(static_cast<uint16_t>(leafCount)));
        Put(root, 4, Le32(0xFFFFFFFF));
        Put(root, 8, Le32(0xFFFFFFFF));
        std::vector<std::string> leaves;
        for (size_t l = 0; l < leafCount; ++l) {
            const size_t from = l * perLeaf;
            const size_t to = std::min(directory.size(), from + perLeaf);
            const std::vector<Entry> part(directory.begin() + static_cast<std::ptrdiff_t>(from),
                                          directory.begin() + static_cast<std::ptrdiff_t>(to));
            const uint32_t leafPage = static_cast<uint32_t>(3 + l);
            std::string leaf = LeafPage(2, part, kNameLength, 0x20, DirectoryShape());
            // Siblings chain the leaves from left to right.
            Put(leaf, 4, Le32(l == 0 ? 0xFFFFFFFF : leafPage - 1));
            Put(leaf, 8, Le32(l + 1 == leafCount ? 0xFFFFFFFF : leafPage + 1));
            leaves.push_back(leaf);
            image.directoryLeaves.push_back(leafPage);
            // A leaf with no entries gets an all-space key with record 0 as its highest.
            const Entry highest = part.empty() ? Entry{std::string(kNameLength, ' '), 0} : part.back();
            const size_t at = kNodeHeader + l * (kNameLength + 8);
            Put(root, at, highest.key);
            Put(root, at + kNameLength, Be32(highest.record));
            Put(root, at + kNameLength + 4, Be32(leafPage));
        }
        pages.push_back(root);
        for (std::string& leaf : leaves) pages.push_back(std::move(leaf));
    }

    for (const TagSpec& tag : tags) {
        // The header's own page index. Its key leaf is two pages on, after the expression page.
        const uint32_t header = static_cast<uint32_t>(pages.size());
        // Options byte 0x60, plus 0x01 for a unique tag, unless tag.options gives the byte.
        const uint8_t optionsByte = tag.options.value_or(static_cast<uint8_t>(0x60 | (tag.unique ? 0x01 : 0x00)));
        // Both sizes include a NUL. The condition starts right after the expression's NUL, and the
        // page's zero fill supplies both terminators.
        const size_t expressionSize = tag.expression.size() + 1;
        const size_t conditionSize = tag.condition.size() + 1;
        if (expressionSize + conditionSize > kPage) Fail("texts longer than an expression page");
        pages.push_back(HeaderPage(header + 2, tag.keyLength, optionsByte, tag.pad, tag.descending, conditionSize,
                                   expressionSize, false));
        std::string texts(kPage, '\0');
        Put(texts, 0, tag.expression);
        Put(texts, expressionSize, tag.condition);
        pages.push_back(texts);
        std::vector<Entry> keys;
        // Keys are padded to the tag's length and sorted like the directory, so LeafPage receives
        // them in key order.
        for (const IndexKey& k : tag.keys) keys.push_back({Padded(k.bytes, tag.keyLength, tag.pad), k.record});
        std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.record < b.record;
        });
        pages.push_back(LeafPage(3, keys, tag.keyLength, tag.pad, KeyTreeShape(tag.keyLength)));
    }

    for (const std::string& page : pages) image.bytes += page;
    // Patches apply in order after all pages exist, so later ones win and they can reach any page.
    for (const Patch& patch : options.patches) {
        const size_t at = static_cast<size_t>(patch.position);
        if (at + patch.bytes.size() > image.bytes.size()) image.bytes.resize(at + patch.bytes.size(), '\0');
        image.bytes.replace(at, patch.bytes.size(), patch.bytes);
    }
    return image;
}

}  // namespace qz::tablebuilder
