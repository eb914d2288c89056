// The data dictionary reader: the shop dictionary the test-side writer builds read back whole,
// the writer's bytes checked against bytes written out by hand, objects the reader leaves out
// with their warnings, and damaged or unknown dictionaries refused with their exact messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AdtTestSupport.h"
#include "DictionaryBuilder.h"
#include "adt/AdtDictionary.h"

namespace qz::tablebuilder {
namespace {

// Reads the dictionary from memory; its memo file, when it has one, from a file in `dir`.
AdtDictionary Read(const DictionaryImage& image, const TempDir& dir, const std::string& name = "shop.add") {
    // The dictionary bytes are read from memory. The image goes to disk only when it has a memo,
    // and always as shop.add whatever `name` says, so that shop.am lies beside it. Without a memo,
    // memoPath stays empty.
    std::string memoPath;
    if (image.hasMemo) {
        image.Save(dir.File("shop.add"));
        memoPath = dir.File("shop.am");
    }
    TMemoryStream stream(std::vector<unsigned char>(image.add.begin(), image.add.end()));
    return ReadAdtDictionary(stream, name, memoPath);
}

// The message the reader refuses the dictionary with; empty when it reads it.
std::string Refusal(const DictionaryImage& image) {
    TempDir dir;
    // Only the reader's dictionary exception becomes a message. Any other exception escapes and
    // fails the test, and a dictionary that reads gives the empty string.
    try {
        Read(image, dir);
    } catch (const EQziDictionaryException& e) {
        return e.Message();
    }
    return {};
}

DictObject& ObjectOf(std::vector<DictObject>& objects, int32_t id) {
    // A missing id throws, so a case can never quietly edit nothing. The reference points into the
    // vector, so a later insert or push_back can invalidate it.
    const auto it = std::find_if(objects.begin(), objects.end(), [id](const DictObject& o) { return o.id == id; });
    if (it == objects.end()) throw std::logic_error("no object " + std::to_string(id));
    return *it;
}

// One field in the order of the brace lists in ExpectShop: name, position, default flag, default
// text, type, length, comment.
struct ExpectedField {
    std::string name;
    int32_t position;
    bool hasDefault;
    std::string defaultValue;
    uint16_t type, length;
    std::string comment;
};
// One key in the order of the brace lists: name, expression, options, unique, descending, key
// length, key type, index file.
struct ExpectedKey {
    std::string name, expression;
    uint32_t options;
    bool unique, descending;
    uint16_t keyLength, keyType;
    std::string indexFile;
};

// The size is asserted first so the loop never indexes past the fields read. Every field must also
// have its type set and zero decimals, which no case varies.
void ExpectFields(const AdtDictTable& t, const std::vector<ExpectedField>& expected) {
    ASSERT_EQ(t.Fields.size(), expected.size()) << t.Name;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(t.Name + " field " + std::to_string(i));
        const AdtDictField& f = t.Fields[i];
        const ExpectedField& e = expected[i];
        EXPECT_EQ(f.Name, e.name);
        EXPECT_EQ(f.Position, e.position);
        EXPECT_EQ(f.HasDefault, e.hasDefault);
        EXPECT_EQ(f.Default, e.defaultValue);
        EXPECT_TRUE(f.HasType);
        EXPECT_EQ(f.Type, e.type);
        EXPECT_EQ(f.Length, e.length);
        EXPECT_EQ(f.Decimals, 0);
        EXPECT_EQ(f.Comment, e.comment);
    }
}

// Every key must have an index page size of 512. The case whose key names a foreign index checks
// its page size of 0 on its own instead.
void ExpectKeys(const AdtDictTable& t, const std::vector<ExpectedKey>& expected) {
    ASSERT_EQ(t.Keys.size(), expected.size()) << t.Name;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(t.Name + " key " + std::to_string(i));
        const AdtDictKey& k = t.Keys[i];
        const ExpectedKey& e = expected[i];
        EXPECT_EQ(k.Name, e.name);
        EXPECT_EQ(k.Expression, e.expression);
        EXPECT_EQ(k.Options, e.options);
        EXPECT_EQ(k.Unique, e.unique);
        EXPECT_EQ(k.Descending, e.descending);
        EXPECT_EQ(k.KeyLength, e.keyLength);
        EXPECT_EQ(k.KeyType, e.keyType);
        EXPECT_EQ(k.IndexFile, e.indexFile);
        EXPECT_EQ(k.IndexPageSize, 512u);
    }
}

// Everything of the shop dictionary, as its objects define it.
void ExpectShop(const AdtDictionary& d) {
    // Tables are expected in record order, buyers (id 10) before orders (id 20). The reverse-order
    // case swaps them back before calling this.
    ASSERT_EQ(d.Tables.size(), 2u);
    const AdtDictTable& buyers = d.Tables[0];
    EXPECT_EQ(buyers.Id, 10);
    EXPECT_EQ(buyers.Name, "buyers");
    EXPECT_EQ(buyers.Path, "buyers.adt");
    EXPECT_EQ(buyers.PrimaryKey, "BUYERCODE");
    EXPECT_EQ(buyers.Comment, "");
    ExpectFields(buyers, {{"BuyerCode", 1, false, "", 4, 10, ""}, {"Label", 2, false, "", 4, 30, ""}});
    ExpectKeys(buyers, {{"BUYERCODE", "BuyerCode", 3, true, false, 10, 4, "buyers.adi"}});

    const AdtDictTable& orders = d.Tables[1];
    EXPECT_EQ(orders.Id, 20);
    EXPECT_EQ(orders.Name, "orders");
    EXPECT_EQ(orders.Path, "orders.adt");
    EXPECT_EQ(orders.PrimaryKey, "ORDNUM");
    EXPECT_EQ(orders.Comment, "Sales orders of the buyers");
    // The fields are listed by position. Quantity is the only one with a default, the text 1.
    ExpectFields(orders, {{"OrderNo", 1, false, "", 11, 4, ""},
                          {"Customer", 2, false, "", 4, 10, ""},
                          {"Placed", 3, false, "", 3, 4, ""},
                          {"Quantity", 4, true, "1", 11, 4, ""}});
    // Both keys of orders name orders.adi. ORDNUM, with options 3, is unique; BYBUYER, with
    // options 2, is not.
    ExpectKeys(orders, {{"ORDNUM", "OrderNo", 3, true, false, 8, 2, "orders.adi"},
                        {"BYBUYER", "Customer", 2, false, false, 10, 4, "orders.adi"}});

    ASSERT_EQ(d.Relations.size(), 1u);
    const AdtDictRelation& r = d.Relations[0];
    EXPECT_EQ(r.Id, 30);
    EXPECT_EQ(r.Name, "orders_buyers");
    EXPECT_EQ(r.ParentTable, "buyers");
    EXPECT_EQ(r.ParentKey, "BUYERCODE");
    EXPECT_EQ(r.ChildTable, "orders");
    EXPECT_EQ(r.ChildKey, "BYBUYER");
    EXPECT_EQ(r.UpdateRule, TAdtRelationRule::Cascade);
    EXPECT_EQ(r.DeleteRule, TAdtRelationRule::Restrict);
    EXPECT_EQ(r.Comment, "");
}

// The writer's shop dictionary against its bytes written out by hand: the header values, the
// descriptors, record 6 (the table orders with its comment) and record 10 (the field Quantity
// with its default) whole, and the memo file.
TEST(AdtDictionaryWriter, ShopBytesByHand) {
    const DictionaryImage image = BuildDictionary(ShopObjects());
    const std::string& add = image.add;
    // The file is 2200 bytes of header and descriptors, then 15 records of 524 bytes. Any record
    // starts at 2200 + 524 * record, so record 6 starts at 5344 (0x14E0) and record 10 at 7440
    // (0x1D10).
    ASSERT_EQ(add.size(), 2200u + 15u * 524u);
    const auto at = [&add](size_t pos, size_t n) { return add.substr(pos, n); };
    EXPECT_EQ(at(0x00, 20), Hex("41 44 53 20 44 61 74 61 20 44 69 63 74 69 6F 6E 61 72 79 00"));
    EXPECT_EQ(at(0x14, 4), Hex("01 00 00 00"));
    // Read little-endian, the words at 0x18, 0x20 and 0x24 are 15, 2200 and 524, the same numbers
    // the size check uses.
    EXPECT_EQ(at(0x18, 4), Hex("0F 00 00 00"));
    EXPECT_EQ(at(0x20, 4), Hex("98 08 00 00"));
    EXPECT_EQ(at(0x24, 4), Hex("0C 02 00 00"));
    EXPECT_EQ(at(0x50, 4), Hex("1F 00 00 00"));
    EXPECT_EQ(at(0x164, 2), Hex("04 00"));
    EXPECT_EQ(at(0x166, 2), Hex("09 00"));
    // Descriptors: name, type at 129, offset at 131, length at 135.
    const struct {
        const char* name;
        uint8_t type;
        uint16_t offset, length;
    } descriptors[] = {{"Object ID", 0x0F, 5, 4},        {"Parent ID", 0x0B, 9, 4},     {"Object Type", 0x04, 13, 10},
                       {"Object Name", 0x04, 23, 200},   {"Property", 0x10, 223, 275},  {"More Property", 0x06, 498, 9},
                       {"Info1", 0x0B, 507, 4},          {"Info2", 0x0B, 511, 4},       {"Comment", 0x05, 515, 9}};
    // Nine descriptors of 200 bytes from offset 400 end exactly at 2200. Each field's offset plus
    // its length is the next field's offset, from 5 + 4 = 9 up to Comment's 515 + 9 = 524, the
    // record length.
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(descriptors[i].name);
        const size_t d = 400 + 200 * i;
        const std::string name = descriptors[i].name;
        EXPECT_EQ(at(d, name.size() + 1), name + std::string(1, '\0'));
        EXPECT_EQ(static_cast<uint8_t>(add[d + 129]), descriptors[i].type);
        EXPECT_EQ(at(d + 131, 2), Le16(descriptors[i].offset));
        EXPECT_EQ(at(d + 135, 2), Le16(descriptors[i].length));
    }

    // Object Name starts at 23, so the 194 spaces pad it to 200 bytes. The 250 0xFF bytes fill out
    // the 275-byte Property field, the nine zero bytes leave More Property unset, and the last 17
    // bytes are Info1, Info2 and the 9-byte Comment reference.
    const std::string record6 =
        Hex("04 00 00 00 00 14 00 00 00 01 00 00 00 54 61 62 6C 65 20 20 20 20 20 6F 72 64 65 72 73") +
        std::string(194, ' ') + Hex("0D 00 2E 5C 6F 72 64 65 72 73 2E 61 64 74 00 FF FF FF FF FF FF 02 00 04 00") +
        std::string(250, '\xFF') + std::string(9, '\0') + Hex("1A 00 00 00 00 00 00 00 80 00 00 00 1A 00 00 00 00");
    EXPECT_EQ(at(0x14E0, 524), record6);

    // The same layout: 192 spaces pad the eight-letter name, and 26 list bytes plus 249 0xFF bytes
    // fill Property. The closing nine zero bytes leave Comment unset, since Quantity has no
    // comment.
    const std::string record10 =
        Hex("04 00 00 00 00 18 00 00 00 14 00 00 00 46 69 65 6C 64 20 20 20 20 20 51 75 61 6E 74 69 74 79") +
        std::string(192, ' ') +
        Hex("02 00 31 00 FF FF FF FF FF FF FF FF 06 00 0B 00 04 00 00 00 04 00 00 00 00 00") +
        std::string(249, '\xFF') + std::string(9, '\0') + Hex("04 00 00 00 00 00 00 80") + std::string(9, '\0');
    EXPECT_EQ(at(0x1D10, 524), record10);

    // Record 12's property list and Info1; record 14's property list and Info fields.
    EXPECT_EQ(at(0x2207, 39), Hex("08 00 4F 72 64 65 72 4E 6F 00 FF FF 04 00 03 00 00 00 02 00 08 00 02 00 02 00 "
                                  "FF FF FF FF FF FF FF FF FF FF 01 00 00"));
    // Record 12 starts at 2200 + 12 * 524 = 8488. Its Property field therefore lies at 8488 + 223
    // = 0x2207, and its Info1 at 8488 + 507 = 0x2323.
    EXPECT_EQ(at(0x2323, 4), Hex("19 00 00 00"));
    // Record 14 starts at 9536, which puts Property at 0x261F. Its 30 list bytes and the 245 0xFF
    // bytes from 0x263D make up the 275, and 0x273B = 9536 + 507 covers Info1 and Info2.
    EXPECT_EQ(at(0x261F, 30), Hex("04 00 0A 00 00 00 04 00 0E 00 00 00 04 00 14 00 00 00 04 00 1B 00 00 00 "
                                  "01 00 01 01 00 02"));
    EXPECT_EQ(at(0x263D, 245), std::string(245, '\xFF'));
    EXPECT_EQ(at(0x273B, 8), Hex("1E 00 00 00 00 00 00 80"));

    ASSERT_TRUE(image.hasMemo);
    // The memo file holds 8 header bytes and 1016 zero bytes, 1024 in all, before its one text,
    // the comment of orders.
    EXPECT_EQ(image.am, Hex("00 00 00 84 00 00 00 08") + std::string(1016, '\0') + "Sales orders of the buyers");
}

TEST(AdtDictionary, ShopReadBack) {
    TempDir dir;
    // Any warning at all fails the test, since the shop as built must read cleanly.
    const AdtDictionary d = Read(BuildDictionary(ShopObjects()), dir);
    ExpectShop(d);
    EXPECT_EQ(d.Warnings, std::vector<std::string>{});
}

// The files on disk, the memo file found beside the dictionary by its own name.
TEST(AdtDictionary, ShopFromFiles) {
    TempDir dir;
    BuildDictionary(ShopObjects()).Save(dir.File("shop.add"));
    // The reader is given only the .add path, so the orders comment can come only from the memo
    // file whose name DictionaryMemoFileName gives.
    EXPECT_EQ(DictionaryMemoFileName(dir.File("shop.add")), dir.File("shop.am"));
    const AdtDictionary d = ReadAdtDictionaryFile(dir.File("shop.add"));
    ExpectShop(d);
    EXPECT_EQ(d.Warnings, std::vector<std::string>{});
}

// Variants of the shop dictionary that must read back as the same dictionary: records in
// another order, deleted records holding stale objects, property lists continued in a memo at
// several points, objects a schema does not need.
TEST(AdtDictionary, SameDictionaryOtherwiseStored) {
    struct Case {
        const char* what;
        std::function<void(std::vector<DictObject>&)> change;
    };
    const std::vector<Case> cases = {
        {"fields stored against their position order",
         [](std::vector<DictObject>& o) {
             // Entries 7 to 10 of ShopObjects are the four fields of orders. After the reversal
             // they must still come back in position order.
             std::reverse(o.begin() + 7, o.begin() + 11);  // Quantity, Placed, Customer, OrderNo
         }},
        {"every record in reverse order", [](std::vector<DictObject>& o) { std::reverse(o.begin(), o.end()); }},
        {"deleted records with stale objects, one reusing a live id",
         [](std::vector<DictObject>& o) {
             // This is a copy, so the insert below cannot invalidate it. It keeps Quantity's live
             // id 24, so a deleted record must not count toward the duplicate-id refusal that
             // Refused expects for two live records.
             DictObject stale = ObjectOf(o, 24);
             stale.name = "OldQuantity";
             stale.deleted = true;
             o.insert(o.begin() + 3, stale);
             // A deleted table and its deleted field must add no warnings. The same kind of
             // unresolved objects do give warnings when they are live, as in
             // VariantsWithTheirWarnings.
             o.push_back({40, 1, "Table", "gone", {DictText(".\\gone.adt")}, 0, 0, "", true});
             o.push_back({41, 40, "Field", "Lost", {}, 1, kDictNotSet, "", true});
         }},
        {"objects a schema does not need",
         [](std::vector<DictObject>& o) {
             // These types are skipped without a warning, unlike View and Link in the unknown-type
             // case.
             o.push_back({50, 1, "User", "adsuser", {DictText("x")}});
             o.push_back({51, 1, "Group", "staff"});
             o.push_back({52, 51, "Permission", "p", {DictU32(7)}});
             o.push_back({53, 1, "StoredProc", "sp"});
             o.push_back({54, 1, "Function", "fn"});
             o.push_back({55, 20, "Trigger", "tr"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DictObject> objects = ShopObjects();
        c.change(objects);
        TempDir dir;
        AdtDictionary d = Read(BuildDictionary(objects), dir);
        // The case is chosen by its text, so renaming that case would skip this undoing and fail
        // it.
        if (std::string(c.what).find("reverse order") != std::string::npos) {
            // Tables and keys come in record order.
            ASSERT_EQ(d.Tables.size(), 2u);
            std::swap(d.Tables[0], d.Tables[1]);
            // Fields need no undoing, since they follow their positions rather than record order.
            for (AdtDictTable& t : d.Tables) std::reverse(t.Keys.begin(), t.Keys.end());
        }
        ExpectShop(d);
        EXPECT_EQ(d.Warnings, std::vector<std::string>{});
    }
}

// A property list continued in a More Property memo, the Property field ending inside a text,
// right before an entry's length, inside a length, right after a length and inside an entry's
// bytes. The field Customer's list: entry 0 its default of `lead` bytes with its length,
// entries 1..4 not set, entry 5 its type.
TEST(AdtDictionary, PropertyListContinuedInMemoAtEveryBoundary) {
    // The Property field holds 275 bytes. Entry 0 takes lead bytes, entries 1..4 take two 0xFF
    // bytes each, and entry 5 takes eight with its length. With lead 300 the field ends inside the
    // default text. With 265, the first 273 bytes hold entry 0 and the four unset lengths, entry
    // 5's length fills 273..274, and the field ends right after it. With 262 it ends inside entry
    // 5's bytes.
    for (size_t lead : {262u, 265u, 266u, 273u, 274u, 300u}) {
        SCOPED_TRACE("entry 0 of " + std::to_string(lead) + " bytes");
        std::vector<DictObject> objects = ShopObjects();
        // The length lead - 2 written before the text covers these lead - 3 characters and the one
        // byte more that DictText gives. With its two-byte length, entry 0 then spans lead bytes.
        const std::string defaultText(lead - 3, 'x');
        ObjectOf(objects, 22).list = DictU16(static_cast<uint16_t>(lead - 2)) + DictText(defaultText) +
                                     std::string(8, '\xFF') + DictU16(6) + DictU16(4) + DictU16(10) + DictU16(0);
        const DictionaryImage image = BuildDictionary(objects);
        // The More Property reference of record 8 is set: the list goes on in the memo file.
        EXPECT_NE(image.add.substr(2200 + 524 * 8 + 498, 8), std::string(8, '\0'));
        TempDir dir;
        const AdtDictionary d = Read(image, dir);
        EXPECT_EQ(d.Warnings, std::vector<std::string>{});
        ASSERT_EQ(d.Tables.size(), 2u);
        ASSERT_EQ(d.Tables[1].Fields.size(), 4u);
        // Customer is second by position. Its default, type 4 and length 10 all depend on the part
        // of the list that may lie in the memo.
        const AdtDictField& customer = d.Tables[1].Fields[1];
        EXPECT_EQ(customer.Name, "Customer");
        EXPECT_EQ(customer.Position, 2);
        EXPECT_TRUE(customer.HasDefault);
        EXPECT_EQ(customer.Default, defaultText);
        EXPECT_TRUE(customer.HasType);
        EXPECT_EQ(customer.Type, 4);
        EXPECT_EQ(customer.Length, 10);
        EXPECT_EQ(customer.Decimals, 0);
    }
}

// Variants of the shop dictionary: objects left out or read in part, each with its warnings,
// and what is read of the dictionary.
TEST(AdtDictionary, VariantsWithTheirWarnings) {
    // Each case changes the shop objects, lists its warnings in the exact order the reader gives
    // them, and checks what remains.
    struct Case {
        const char* what;
        std::function<void(std::vector<DictObject>&)> change;
        std::vector<std::string> warnings;
        std::function<void(const AdtDictionary&)> check;
    };
    const auto keyNames = [](const AdtDictTable& t) {
        std::vector<std::string> names;
        for (const AdtDictKey& k : t.Keys) names.push_back(k.Name);
        return names;
    };
    const std::vector<Case> cases = {
        {"a key with a condition",
         [](std::vector<DictObject>& o) { ObjectOf(o, 27).entries[1] = DictText("Quantity > 0"); },
         {"Key 27 \"BYBUYER\" is left out: it has the condition \"Quantity > 0\".",
          "Relation 30 \"orders_buyers\" is left out: the key 27 is not a key of the table \"orders\"."},
         [&](const AdtDictionary& d) {
             // A condition drops BYBUYER. The relation through that key then goes too, and its
             // warning follows the key's.
             EXPECT_EQ(keyNames(d.Tables[1]), (std::vector<std::string>{"ORDNUM"}));
             EXPECT_TRUE(d.Relations.empty());
         }},
        {"a full-text key",
         [](std::vector<DictObject>& o) { ObjectOf(o, 27).entries[2] = DictU32(0x22); },
         {"Key 27 \"BYBUYER\" is left out: it is a full-text key.",
          "Relation 30 \"orders_buyers\" is left out: the key 27 is not a key of the table \"orders\"."},
         [&](const AdtDictionary& d) { EXPECT_EQ(keyNames(d.Tables[1]), (std::vector<std::string>{"ORDNUM"})); }},
        {"a custom key",
         [](std::vector<DictObject>& o) { ObjectOf(o, 26).entries[2] = DictU32(0x06); },
         {"Key 26 \"ORDNUM\" is left out: it is a custom or user-defined key (options 6).",
          "The primary key 26 of the table \"orders\" is not one of its keys; the table is read without a primary "
          "key."},
         [&](const AdtDictionary& d) {
             // Dropping ORDNUM clears the primary key of orders. It keeps the relation, which runs
             // through BYBUYER and BUYERCODE.
             EXPECT_EQ(keyNames(d.Tables[1]), (std::vector<std::string>{"BYBUYER"}));
             EXPECT_EQ(d.Tables[1].PrimaryKey, "");
             EXPECT_EQ(d.Relations.size(), 1u);
         }},
        {"a descending key with the rules set null and set default",
         [](std::vector<DictObject>& o) {
             // Options 0x0A make BYBUYER descending and not unique. Rules 3 and 4 read as SetNull
             // and SetDefault, where the shop has Cascade and Restrict.
             ObjectOf(o, 27).entries[2] = DictU32(0x0A);
             ObjectOf(o, 30).entries[4] = DictU8(3);
             ObjectOf(o, 30).entries[5] = DictU8(4);
         },
         {},
         [&](const AdtDictionary& d) {
             const AdtDictKey& k = d.Tables[1].Keys[1];
             EXPECT_EQ(k.Name, "BYBUYER");
             EXPECT_TRUE(k.Descending);
             EXPECT_FALSE(k.Unique);
             ASSERT_EQ(d.Relations.size(), 1u);
             EXPECT_EQ(d.Relations[0].UpdateRule, TAdtRelationRule::SetNull);
             EXPECT_EQ(d.Relations[0].DeleteRule, TAdtRelationRule::SetDefault);
         }},
        {"a compound key of two fields",
         [](std::vector<DictObject>& o) {
             // This adds key object 28 of table 20, an expression over two fields with no
             // condition (the nullopt entry) and options 2. Its index is 25, the same index as the
             // shop keys of orders, so it gets orders.adi.
             o.push_back({28, 20, "Key", "CUSTDATE",
                          {DictText("Customer;Placed"), std::nullopt, DictU32(2), DictU16(18), DictU16(16)}, 25});
         },
         {},
         [&](const AdtDictionary& d) {
             ExpectKeys(d.Tables[1], {{"ORDNUM", "OrderNo", 3, true, false, 8, 2, "orders.adi"},
                                      {"BYBUYER", "Customer", 2, false, false, 10, 4, "orders.adi"},
                                      {"CUSTDATE", "Customer;Placed", 2, false, false, 18, 16, "orders.adi"}});
         }},
        {"a key with option bits this reader does not know",
         [](std::vector<DictObject>& o) { ObjectOf(o, 27).entries[2] = DictU32(0x42); },
         {"Key 27 \"BYBUYER\" is left out: its options 66 have bits this reader does not know.",
          "Relation 30 \"orders_buyers\" is left out: the key 27 is not a key of the table \"orders\"."},
         [&](const AdtDictionary& d) { EXPECT_EQ(keyNames(d.Tables[1]), (std::vector<std::string>{"ORDNUM"})); }},
        {"a key whose index is not an index of its table",
         [](std::vector<DictObject>& o) { ObjectOf(o, 27).info1 = 13; },
         {"The key \"BYBUYER\" of the table \"orders\" names the index 13, which is not an index of its table; its "
          "index file is not known."},
         [](const AdtDictionary& d) {
             // The key is kept without an index file and with page size 0. The relation through it
             // is kept as well.
             const AdtDictKey& k = d.Tables[1].Keys[1];
             EXPECT_EQ(k.Name, "BYBUYER");
             EXPECT_EQ(k.IndexFile, "");
             EXPECT_EQ(k.IndexPageSize, 0u);
             EXPECT_EQ(d.Relations.size(), 1u);
         }},
        {"a field without a position",
         [](std::vector<DictObject>& o) { ObjectOf(o, 23).info1 = kDictNotSet; },
         {"Field 23 \"Placed\" is left out: its position is not set."},
         [](const AdtDictionary& d) {
             // With Placed gone, Quantity becomes the third field read.
             ASSERT_EQ(d.Tables[1].Fields.size(), 3u);
             EXPECT_EQ(d.Tables[1].Fields[2].Name, "Quantity");
         }},
        {"a relation whose parent key belongs to the child table",
         [](std::vector<DictObject>& o) { ObjectOf(o, 30).entries[1] = DictU32(26); },
         {"Relation 30 \"orders_buyers\" is left out: the key 26 is not a key of the table \"buyers\"."},
         [](const AdtDictionary& d) { EXPECT_TRUE(d.Relations.empty()); }},
        {"a property list continued outside the memo file",
         [](std::vector<DictObject>& o) {
             // The two-byte length and 273 bytes fill the 275-byte Property field, while entry 0
             // claims 300. The rest would come from block 4000, beyond the memo file, so it reads
             // as empty and the list then ends short. This gives two warnings in that order.
             DictObject& label = ObjectOf(o, 12);
             label.list = DictU16(300) + std::string(273, 'x');
             label.moreRef = DictMemoRef{4000, 27};
         },
         {"The rest of the property list of Field 12 \"Label\" is read as empty: its 27 bytes at block 4000 lie "
          "outside the memo file.",
          "Field 12 \"Label\" is left out: its property list does not read (entry 0 of 300 bytes runs past the end "
          "of the property list)."},
         [](const AdtDictionary& d) { EXPECT_EQ(d.Tables[0].Fields.size(), 1u); }},
        {"a second table and a second key of the same names",
         [](std::vector<DictObject>& o) {
             // Orders differs from orders only in case yet counts as the same name, and so does
             // ordnum against ORDNUM. The field of the dropped table goes along with it.
             o.push_back({40, 1, "Table", "Orders", {DictText(".\\orders2.adt")}, 0, 0});
             o.push_back({41, 40, "Field", "Extra", {}, 1});
             o.push_back({42, 20, "Key", "ordnum", {DictText("Quantity"), std::nullopt, DictU32(2)}, 25});
         },
         {"Table 40 \"Orders\" is left out: the table 20 has the same name.",
          "Field 41 \"Extra\" is left out: its table 40 is not a table of the dictionary.",
          "Key 42 \"ordnum\" is left out: the key 26 of its table has the same name."},
         [&](const AdtDictionary& d) {
             ASSERT_EQ(d.Tables.size(), 2u);
             EXPECT_EQ(keyNames(d.Tables[1]), (std::vector<std::string>{"ORDNUM", "BYBUYER"}));
         }},
        {"a relation rule outside 1..4",
         [](std::vector<DictObject>& o) { ObjectOf(o, 30).entries[5] = DictU8(7); },
         {"Relation 30 \"orders_buyers\" is left out: its rules (update 1, delete 7) are not rules this reader "
          "knows."},
         [](const AdtDictionary& d) { EXPECT_TRUE(d.Relations.empty()); }},
        {"a relation naming a table that does not exist",
         [](std::vector<DictObject>& o) { ObjectOf(o, 30).entries[2] = DictU32(99); },
         {"Relation 30 \"orders_buyers\" is left out: the table 99 is not a table of the dictionary."},
         [](const AdtDictionary& d) { EXPECT_TRUE(d.Relations.empty()); }},
        {"objects of an unknown type",
         [](std::vector<DictObject>& o) {
             // The warnings are grouped per type. The Link group is listed first even though the
             // View objects are added first.
             o.push_back({60, 1, "View", "v1", {DictText("SELECT 1")}});
             o.push_back({61, 1, "View", "v2"});
             o.push_back({62, 1, "Link", "l"});
         },
         {"1 object of the unknown type \"Link\" are left out.", "2 objects of the unknown type \"View\" are left out."},
         [](const AdtDictionary& d) { EXPECT_EQ(d.Tables.size(), 2u); }},
        {"a property list whose entry runs past its end",
         [](std::vector<DictObject>& o) {
             // Entry 0 has six bytes. Entry 1 then claims 300 bytes with nothing after its length.
             ObjectOf(o, 12).list = DictU16(6) + DictU16(4) + DictU16(30) + DictU16(0) + DictU16(300);
         },
         {"Field 12 \"Label\" is left out: its property list does not read (entry 1 of 300 bytes runs past the end "
          "of the property list)."},
         [](const AdtDictionary& d) { EXPECT_EQ(d.Tables[0].Fields.size(), 1u); }},
        {"a comment outside the memo file",
         [](std::vector<DictObject>& o) { ObjectOf(o, 20).commentRef = DictMemoRef{500, 26}; },
         {"The comment of Table 20 \"orders\" is read as empty: its 26 bytes at block 500 lie outside the memo file."},
         [](const AdtDictionary& d) { EXPECT_EQ(d.Tables[1].Comment, ""); }},
        {"a table file that is not a table",
         [](std::vector<DictObject>& o) { ObjectOf(o, 10).entries[0] = DictText(".\\buyers.dbf"); },
         {"Table 10 \"buyers\" is left out: its file \".\\buyers.dbf\" is not an .adt table.",
          "Field 11 \"BuyerCode\" is left out: its table 10 is not a table of the dictionary.",
          "Field 12 \"Label\" is left out: its table 10 is not a table of the dictionary.",
          "Key 14 \"BUYERCODE\" is left out: its table 10 is not a table of the dictionary.",
          "Relation 30 \"orders_buyers\" is left out: the table 10 is not a table of the dictionary."},
         [](const AdtDictionary& d) {
             // Dropping buyers also drops its two fields, its key and the relation, each with its
             // own warning.
             ASSERT_EQ(d.Tables.size(), 1u);
             EXPECT_EQ(d.Tables[0].Name, "orders");
         }},
        {"a primary key that is no key",
         [](std::vector<DictObject>& o) { ObjectOf(o, 10).info1 = 12; },
         {"The primary key 12 of the table \"buyers\" is not one of its keys; the table is read without a primary "
          "key."},
         [](const AdtDictionary& d) { EXPECT_EQ(d.Tables[0].PrimaryKey, ""); }},
        {"comments on a field, a key and a relation",
         [](std::vector<DictObject>& o) {
             // This is the only case with comments on a field, a key and a relation. They must
             // read back beside the table comment in the same memo file.
             ObjectOf(o, 22).comment = "who ordered";
             ObjectOf(o, 26).comment = "order number";
             ObjectOf(o, 30).comment = "each order has its buyer";
         },
         {},
         [](const AdtDictionary& d) {
             EXPECT_EQ(d.Tables[1].Fields[1].Comment, "who ordered");
             EXPECT_EQ(d.Tables[1].Keys[0].Comment, "order number");
             EXPECT_EQ(d.Tables[1].Comment, "Sales orders of the buyers");
             EXPECT_EQ(d.Relations[0].Comment, "each order has its buyer");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DictObject> objects = ShopObjects();
        c.change(objects);
        TempDir dir;
        const AdtDictionary d = Read(BuildDictionary(objects), dir);
        EXPECT_EQ(d.Warnings, c.warnings);
        // Every check indexes Tables, so an empty result stops the case here instead of reading
        // out of range.
        ASSERT_FALSE(d.Tables.empty());
        c.check(d);
    }
}

// Without its memo file the dictionary reads, its memos empty, with a warning each.
TEST(AdtDictionary, MemoFileMissing) {
    const DictionaryImage image = BuildDictionary(ShopObjects());
    TMemoryStream stream(std::vector<unsigned char>(image.add.begin(), image.add.end()));
    TempDir dir;
    // The memo path points into an empty temporary directory, so no memo file exists. The orders
    // comment is the shop's only memo, hence the single warning.
    const AdtDictionary d = ReadAdtDictionary(stream, "shop.add", dir.File("shop.am"));
    EXPECT_EQ(d.Warnings, (std::vector<std::string>{
                              "The comment of Table 20 \"orders\" is read as empty: the dictionary has no memo file."}));
    ASSERT_EQ(d.Tables.size(), 2u);
    EXPECT_EQ(d.Tables[1].Comment, "");
    EXPECT_EQ(d.Tables[1].PrimaryKey, "ORDNUM");
}

// Dictionaries refused, with their messages.
TEST(AdtDictionary, Refused) {
    const std::string damaged = "The data dictionary \"shop.add\" is damaged: ";
    const std::string notOne = "The file \"shop.add\" is not a data dictionary this reader understands: ";
    const std::string unreadable = "The data dictionary \"shop.add\" is unreadable (possibly encrypted): ";
    struct Case {
        const char* what;
        std::function<DictionaryImage()> make;
        std::string message;
    };
    // Builds a case from byte patches over the written shop dictionary. The patches are captured
    // by value, so each call of make builds a fresh image.
    const auto patched = [](std::vector<Patch> patches) {
        return [patches] { return BuildDictionary(ShopObjects(), {patches}); };
    };
    const std::vector<Case> cases = {
        {"a table's signature", patched({{0, std::string("Advantage Table\0\0\0\0\0", 20)}}),
         notOne + "it does not begin with the signature \"ADS Data Dictionary\"."},
        {"a file shorter than the signature", [] { return DictionaryImage{"ADS Data", "", false}; },
         notOne + "it does not begin with the signature \"ADS Data Dictionary\"."},
        {"a field missing", patched({DescriptorPatch(4, 0, "Propertz")}), notOne + "it has no field \"Property\"."},
        {"a field of another type", patched({DescriptorPatch(6, 129, "\x04")}),
         notOne + "the field \"Info1\" is of type 4 and length 4."},
        {"a memo reference of another length", patched({DescriptorPatch(8, 135, Le16(8))}),
         notOne + "the field \"Comment\" is of type 5 and length 8."},
        {"two live records with one id",
         [] {
             // Giving object 12 the id 11 puts one id on two live records, 2 and 3.
             std::vector<DictObject> o = ShopObjects();
             ObjectOf(o, 12).id = 11;
             return BuildDictionary(o);
         },
         damaged + "records 2 and 3 both hold the object id 11."},
        {"records cut off",
         [] {
             DictionaryImage image = BuildDictionary(ShopObjects());
             // The header still counts 15 records, but only the first 100 bytes of record 10
             // remain, and that partial record is the one reported.
             image.add.resize(2200 + 524 * 10 + 100);
             return image;
         },
         damaged + "record 10 of 15 lies beyond the end of the file."},
        {"a field reaching past the record", patched({DescriptorPatch(8, 131, Le16(520))}),
         damaged + "field Comment reaches past the end of the record (record length 524)."},
        {"object types that are not text",
         [] {
             std::vector<DictObject> o = ShopObjects();
             // Object 4's type is made of bytes that are not text. The reader calls such a file
             // unreadable rather than damaged.
             o[4].type = "\x9A\x11\xC3";
             return BuildDictionary(o);
         },
         unreadable + "the object type of record 4 is not text."},
        {"a record stored encrypted", patched({{2200 + 524 * 6, "\x06"}}),
         unreadable + "record 6 is stored encrypted."},
        {"a password in the header", patched({{56, "secret"}}), unreadable + "its header carries a password."},
    };
    // In the field-past-the-record case, Comment's offset 520 plus its length 9 gives 529, beyond
    // the record length 524.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole message is compared, so both the prefix and the detail must match exactly.
        EXPECT_EQ(Refusal(c.make()), c.message);
    }
}

}  // namespace
}  // namespace qz::tablebuilder
