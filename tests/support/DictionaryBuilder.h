// Test-only writer of data dictionaries (.add) and their memo files (.am) from object
// definitions.
//
// The dictionary is a table of nine fields written by TableWriter, with the dictionary's
// signature, the header values the database engine writes, one record per object (record byte 0
// is 4 for a live object, 5 for a deleted one) and the property lists laid out as entries: a
// list longer than the Property field continues in a More Property memo. The memo file has
// block size 8; memos follow one another from byte 1024 on, each starting on a block.
//
//   DictionaryImage image = BuildDictionary(ShopObjects());
//   image.Save("/tmp/shop.add");   // and /tmp/shop.am
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TableBuilder.h"

namespace qz::tablebuilder {

// Info1 / Info2 not set.
inline constexpr int32_t kDictNotSet = INT32_MIN;
// Bytes of the Property field.
inline constexpr size_t kDictPropertyLength = 275;

// Entry contents: a text with its NUL, little-endian integers of 1, 2 and 4 bytes.
std::string DictText(const std::string& text);
std::string DictU8(uint8_t v);
std::string DictU16(uint16_t v);
std::string DictU32(uint32_t v);

// A memo reference written as given (nothing written to the memo file).
struct DictMemoRef {
    uint32_t block = 0;
    uint32_t length = 0;
};

struct DictObject {
    int32_t id = 0;
    int32_t parent = 0;
    std::string type;
    std::string name;
    // Entry n: its bytes, or nullopt when it is not set.
    std::vector<std::optional<std::string>> entries{};
    int32_t info1 = kDictNotSet;
    int32_t info2 = kDictNotSet;
    std::string comment{};                    // empty: no comment memo
    bool deleted = false;
    std::optional<std::string> list{};        // property-list bytes written instead of the entries'
    std::optional<DictMemoRef> moreRef{};     // written instead of the More Property reference
    std::optional<DictMemoRef> commentRef{};  // written instead of the Comment reference
};

struct DictionaryOptions {
    // Dictionary-file bytes written last (header, descriptors, anything).
    std::vector<Patch> patches{};
    // A memo file is written even when no object needs one.
    bool alwaysMemo = false;
};

struct DictionaryImage {
    std::string add;
    std::string am;
    bool hasMemo = false;
    // Writes the dictionary and, when it has one, its memo file (the path with ".am").
    void Save(const std::string& addPath) const;
};

DictionaryImage BuildDictionary(const std::vector<DictObject>& objects, const DictionaryOptions& options = {});

// The property-list bytes of the entries as written: each entry, then FF bytes up to the end of
// the Property field when the list is shorter.
std::string DictPropertyList(const std::vector<std::optional<std::string>>& entries);

// The two-table shop dictionary: buyers (BuyerCode, Label; primary key BUYERCODE) and orders
// (OrderNo, Customer, Placed, Quantity with the default 1; primary key ORDNUM, key BYBUYER; the
// comment "Sales orders of the buyers"), and the relation orders_buyers from orders.BYBUYER to
// buyers.BUYERCODE, update cascade, delete restrict. One record per object, in this order.
std::vector<DictObject> ShopObjects();

}  // namespace qz::tablebuilder
