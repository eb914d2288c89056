/*
 * Builds, in memory, the bytes of a data dictionary table and its memo file from a list of object
 * definitions. BuildDictionary turns each object into one record of the nine fields from
 * DictionaryFields. It cuts each property list at the Property field's length and hands the rest,
 * and any comment, to a MemoFile that places them block by block. The records then go through
 * BuildTable with fixed header patches followed by the caller's own. Memo bytes are produced only
 * when a memo was added or the options ask for one, and Save then writes them beside the
 * dictionary. ShopObjects supplies a ready object set whose property lists are assembled with the
 * Dict* encoders.
 */
#include "DictionaryBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Streams.h"

namespace qz::tablebuilder {

namespace {

// Memo block size in bytes. References store block numbers, so a memo at byte 1024 is block 128.
constexpr uint32_t kBlockSize = 8;
// Byte where the first memo goes. Everything before it stays zero apart from the eight header
// bytes that Bytes fills.
constexpr size_t kFirstMemo = 1024;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("DictionaryBuilder: " + what); }

// Most significant byte first: 0x00000400 becomes 00 00 04 00.
std::string Be32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
    return out;
}

// The dictionary's fields in record order; BuildDictionary fills its cells in exactly this order,
// so the two must change together. The eight-byte memo reference cells are zero-padded by
// EncodeField to the nine-byte More Property and Comment fields.
std::vector<FieldSpec> DictionaryFields() {
    return {
        {"Object ID", aftAutoInc, 4},       {"Parent ID", aftInteger, 4},
        {"Object Type", aftString, 10},     {"Object Name", aftString, 200},
        {"Property", aftRaw, static_cast<uint16_t>(kDictPropertyLength)},
        {"More Property", aftBinary, 9},    {"Info1", aftInteger, 4},
        {"Info2", aftInteger, 4},           {"Comment", aftMemo, 9},
    };
}

// The memo file being built: memos placed one after another from kFirstMemo, each on a block.
class MemoFile {
public:
    // Returns a MemoRef cell with the memo's block number and byte length, or a null cell for
    // empty bytes without touching the file. The start is the end of body_ rounded up to a block,
    // but never below kFirstMemo. For example, a first memo of 10 bytes goes to 1024 (block 128);
    // the next then starts at 1034 rounded up to 1040 (block 130).
    Cell Add(const std::string& bytes) {
        if (bytes.empty()) return Cell::Null();
        const size_t at = std::max(kFirstMemo, (body_.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
        body_.resize(at, '\0');
        body_ += bytes;
        used_ = true;
        return Cell::MemoRef(static_cast<uint32_t>(at / kBlockSize), static_cast<int32_t>(bytes.size()));
    }
    bool Used() const { return used_; }
    // body_ padded to at least kFirstMemo, with its first eight bytes overwritten by the
    // big-endian count of blocks the file covers (rounded up) and the block size. With no memos
    // this gives 1024 bytes and a count of 128.
    std::string Bytes() const {
        std::string out = body_;
        out.resize(std::max(out.size(), kFirstMemo), '\0');
        const uint32_t nextFree = static_cast<uint32_t>((out.size() + kBlockSize - 1) / kBlockSize);
        out.replace(0, 4, Be32(nextFree));
        out.replace(4, 4, Be32(kBlockSize));
        return out;
    }

private:
    // Starts as the eight header bytes that Bytes fills later, so body_.size() is always the file
    // length so far.
    std::string body_ = std::string(8, '\0');
    bool used_ = false;
};

}  // namespace

// Encoders for property-list entries: text gets one terminating NUL, and numbers are
// little-endian.
std::string DictText(const std::string& text) { return text + std::string(1, '\0'); }
std::string DictU8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string DictU16(uint16_t v) { return Le16(v); }
std::string DictU32(uint32_t v) { return Le32(v); }

// Each set entry is a 16-bit little-endian length followed by its bytes. An unset entry is FF FF
// with no body, so a length of 65535 would read as unset and is refused. A list shorter than
// kDictPropertyLength is filled with FF to that length; a longer one is returned whole for
// BuildDictionary to split. For example, {"ab", nullopt} gives 02 00 'a' 'b' FF FF and then 269
// more FF bytes.
std::string DictPropertyList(const std::vector<std::optional<std::string>>& entries) {
    std::string out;
    for (const std::optional<std::string>& e : entries) {
        if (!e) {
            out += "\xFF\xFF";
            continue;
        }
        if (e->size() >= 0xFFFF) Fail("an entry of 65535 bytes or more");
        out += Le16(static_cast<uint16_t>(e->size())) + *e;
    }
    if (out.size() < kDictPropertyLength) out.resize(kDictPropertyLength, '\xFF');
    return out;
}

// The bytes are wrapped in TableImage only to reuse its file writing. The memo file goes to the
// dictionary path with its extension changed to .am, and only when hasMemo is set.
void DictionaryImage::Save(const std::string& addPath) const {
    TableImage dictionary;
    dictionary.adt = add;
    dictionary.Save(addPath);
    if (hasMemo) {
        TableImage memo;
        memo.adt = am;
        memo.Save(ChangeFileExt(addPath, ".am"));
    }
}

// Property holds the first kDictPropertyLength bytes of the list and the rest becomes a More
// Property memo. A given moreRef or commentRef replaces the reference cell only after the memo was
// added, so those memo bytes still occupy the file.
DictionaryImage BuildDictionary(const std::vector<DictObject>& objects, const DictionaryOptions& options) {
    MemoFile memo;
    std::vector<RecordSpec> records;
    // The largest object id, written at header byte 80 as highest + 1.
    int32_t highest = 0;
    for (const DictObject& o : objects) {
        highest = std::max(highest, o.id);
        const std::string list = o.list ? *o.list : DictPropertyList(o.entries);
        const std::string property = list.substr(0, std::min(list.size(), kDictPropertyLength));
        // A 300-byte list gives 275 bytes of Property and a 25-byte memo.
        Cell more = list.size() > kDictPropertyLength ? memo.Add(list.substr(kDictPropertyLength)) : Cell::Null();
        if (o.moreRef) more = Cell::MemoRef(o.moreRef->block, static_cast<int32_t>(o.moreRef->length));
        Cell comment = memo.Add(o.comment);
        if (o.commentRef) comment = Cell::MemoRef(o.commentRef->block, static_cast<int32_t>(o.commentRef->length));
        RecordSpec r;
        r.values = {Cell::Int(o.id),   Cell::Int(o.parent), Cell::Text(o.type),   Cell::Text(o.name), Cell::Raw(property),
                    more,              Cell::Int(o.info1),  Cell::Int(o.info2),   comment};
        r.deleted = o.deleted;
        // Record byte 0 is overwritten with 5 for a deleted object and 4 for a live one, after
        // TableWriter has written the record.
        r.patches = {{0, std::string(1, o.deleted ? '\x05' : '\x04')}};
        records.push_back(std::move(r));
    }
    TableOptions table;
    // TableWriter makes no memo file of its own here: the memo bytes come from MemoFile, and the
    // references arrive as MemoRef cells.
    table.memo = MemoMode::Never;
    // The 19-byte signature text with its NUL from byte 0, then values at 20, 80 and 356. The
    // caller's patches are appended after these, so they can overwrite any of them.
    table.patches = {
        {0, std::string("ADS Data Dictionary", 19) + std::string(1, '\0')},
        {20, Le32(1)},
        {80, Le32(static_cast<uint32_t>(highest) + 1)},
        {356, Le16(4)},
    };
    table.patches.insert(table.patches.end(), options.patches.begin(), options.patches.end());
    DictionaryImage image;
    image.add = BuildTable(DictionaryFields(), records, table).adt;
    // alwaysMemo yields a memo file of just the 1024-byte empty layout when no object needed one.
    image.hasMemo = memo.Used() || options.alwaysMemo;
    if (image.hasMemo) image.am = memo.Bytes();
    return image;
}

// field puts an optional default value (NUL-terminated) in entry 0, type, length and a zero as
// three 16-bit values in entry 5, and a zero 32-bit value in entry 6, with the column position in
// info1. index stores its path, a 1 and 512, with 6 in info1. key stores expression, options, key
// length and key type, with the index id in info1. Table objects carry their primary key's id (14,
// 26) in info1, and the relation lists the ids of both tables and keys.
std::vector<DictObject> ShopObjects() {
    const auto type = [](uint16_t t, uint16_t length) { return DictU16(t) + DictU16(length) + DictU16(0); };
    const auto field = [&](int32_t id, int32_t table, const char* name, int32_t position, uint16_t t,
                           uint16_t length, std::optional<std::string> defaultValue = std::nullopt) {
        return DictObject{id, table, "Field", name,
                          {defaultValue ? std::optional(DictText(*defaultValue)) : std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, type(t, length), DictU32(0)},
                          position};
    };
    const auto index = [](int32_t id, int32_t table, const char* name, const char* path) {
        return DictObject{id, table, "Index", name, {DictText(path), DictU16(1), DictU32(512)}, 6};
    };
    const auto key = [](int32_t id, int32_t table, const char* name, int32_t indexId, const char* expression,
                        uint32_t options, uint16_t keyLength, uint16_t keyType) {
        return DictObject{id,
                          table,
                          "Key",
                          name,
                          {DictText(expression), std::nullopt, DictU32(options), DictU16(keyLength), DictU16(keyType),
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, DictU8(0)},
                          indexId};
    };
    std::vector<DictObject> objects{
        {1, 0, "Database", "shop"},
        {10, 1, "Table", "buyers", {DictText(".\\buyers.adt"), std::nullopt, std::nullopt, std::nullopt, DictU16(2)}, 14, 0},
        field(11, 10, "BuyerCode", 1, aftString, 10),
        field(12, 10, "Label", 2, aftString, 30),
        index(13, 10, "buyers.adi", ".\\buyers.adi"),
        key(14, 10, "BUYERCODE", 13, "BuyerCode", 3, 10, 4),
        {20, 1, "Table", "orders", {DictText(".\\orders.adt"), std::nullopt, std::nullopt, std::nullopt, DictU16(4)}, 26, 0,
         "Sales orders of the buyers"},
        field(21, 20, "OrderNo", 1, aftInteger, 4),
        field(22, 20, "Customer", 2, aftString, 10),
        field(23, 20, "Placed", 3, aftDate, 4),
        field(24, 20, "Quantity", 4, aftInteger, 4, "1"),
        index(25, 20, "orders.adi", ".\\orders.adi"),
        key(26, 20, "ORDNUM", 25, "OrderNo", 3, 8, 2),
        key(27, 20, "BYBUYER", 25, "Customer", 2, 10, 4),
        {30, 1, "Relation", "orders_buyers",
         {DictU32(10), DictU32(14), DictU32(20), DictU32(27), DictU8(1), DictU8(2)}, 30},
    };
    return objects;
}

}  // namespace qz::tablebuilder
