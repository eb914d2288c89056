// The keys of the database scripts: defaults translated by column type, key expressions of index
// files and dictionaries read into indexes (or left out, by kind), relations resolved into
// foreign keys, names made unique in the database, and the fragments each dialect writes, with
// hostile names and texts kept inside their quotes and comments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "DictionaryBuilder.h"
#include "IndexBuilder.h"
#include "adt/AdtFormat.h"
#include "output/SchemaKeys.h"
#include "output/SqlScript.h"

namespace qz {
namespace {

constexpr TOutputFormat kPg = TOutputFormat::PostgreSql;
constexpr TOutputFormat kLite = TOutputFormat::Sqlite;

const FieldTypeRow* T(TAdtFieldType code) { return &FieldTypeOf(code); }

std::string Describe(const std::optional<TFieldDefault>& d) {
    if (!d) return "-";
    // Describe indexes this array by the integer value of the default's kind, so the names must
    // follow the order in which TDefaultKind lists its kinds, and a new kind needs a new entry
    // here. For example, {Number, "7"} prints "Number:7", and a missing default prints "-".
    static const char* const kinds[] = {"Logical", "Number", "Text", "CurrentDate", "CurrentTime", "CurrentStamp",
                                        "StartOfToday"};
    return std::string(kinds[static_cast<int>(d->kind)]) + ":" + d->value;
}

// The cases show the rules TranslateDefault keeps. Logical words and dotted letters are taken only
// on logical columns. Numbers are taken only within the column's range and form. Quoted text is
// taken only on text and memo columns. Clock functions are taken only on date and time types they
// fit. Anything else gives no default.
TEST(TranslateDefault, TakesConstantsAndClocksThatSuitTheColumn) {
    struct Case {
        const char* name;
        const char* text;
        TAdtFieldType type;
        const char* expected;  // kind:value, or "-" when left out
    };
    // Worked cases: "+007" on an integer drops its sign and zeros to "7". ".5" gains a leading
    // "0", and "5." loses its point. "-32768" fits a shortint but "-32769" does not, so that bound
    // is exact. "1+1", "1e3" and "UPPER('a')" are expressions and are left out. "NOW" without
    // parentheses is refused, while the bare CURRENT_TIME is taken.
    const Case cases[] = {
        {"true word", "TRUE", aftLogical, "Logical:1"},
        {"false dotted, lower case", " .f. ", aftLogical, "Logical:0"},
        {"true dotted", ".T.", aftLogical, "Logical:1"},
        {"logical word on a number", "TRUE", aftInteger, "-"},
        {"number on a logical", "1", aftLogical, "-"},
        {"whole number", "1", aftInteger, "Number:1"},
        {"plus and leading zeros", "+007", aftInteger, "Number:7"},
        {"negative", "-12", aftLongLong, "Number:-12"},
        {"shortint lowest", "-32768", aftShortInt, "Number:-32768"},
        {"shortint beyond", "-32769", aftShortInt, "-"},
        {"integer beyond", "2147483648", aftInteger, "-"},
        {"fraction on an integer", "1.5", aftInteger, "-"},
        {"fraction on a double", "1.50", aftDouble, "Number:1.50"},
        {"leading point", ".5", aftNumeric, "Number:0.5"},
        {"trailing point", "5.", aftMoney, "Number:5"},
        {"money", "-0.25", aftCurrency, "Number:-0.25"},
        {"sum", "1+1", aftInteger, "-"},
        {"exponent", "1e3", aftDouble, "-"},
        {"single-quoted text", "'abc'", aftString, "Text:abc"},
        {"double-quoted text with an apostrophe", "\"it's\"", aftCIString, "Text:it's"},
        {"empty text", "''", aftString, "Text:"},
        {"text in a memo", "'note'", aftMemo, "Text:note"},
        {"text with its own quote inside", "'a'b'", aftString, "-"},
        {"text on a number", "'5'", aftInteger, "-"},
        {"text on binary", "'ab'", aftBinary, "-"},
        {"unclosed text", "'abc", aftString, "-"},
        {"function of a text", "UPPER('a')", aftString, "-"},
        {"NOW on a timestamp", "NOW()", aftTimeStamp, "CurrentStamp:"},
        {"now with blanks on a date", "now ( )", aftDate, "CurrentDate:"},
        {"NOW on a time", "NOW()", aftTime, "CurrentTime:"},
        {"TODAY on a timestamp", "TODAY()", aftTimeStamp, "StartOfToday:"},
        {"TODAY on a modtime", "Today()", aftModTime, "StartOfToday:"},
        {"DATE on a compact date", "DATE()", aftCompactDate, "CurrentDate:"},
        {"CURRENT_TIME bare", "CURRENT_TIME", aftTime, "CurrentTime:"},
        {"CURRENT_TIMESTAMP with parentheses", "current_timestamp()", aftTimeStamp, "CurrentStamp:"},
        {"CURTIME on a date", "CURTIME()", aftDate, "-"},
        {"TODAY on a time", "TODAY()", aftTime, "-"},
        {"clock on a text", "CURRENT_DATE", aftString, "-"},
        {"NOW without parentheses", "NOW", aftTimeStamp, "-"},
        {"clock with an argument", "NOW(1)", aftTimeStamp, "-"},
        {"empty", "   ", aftString, "-"},
    };
    // The case name goes into the failure message, so a failing row can be found among the
    // forty-odd cases.
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(TranslateDefault(c.text, *T(c.type))), c.expected) << c.name;
    }
}

// Fields of a free table: F1 .. F6.
std::vector<TSourceField> OrderFields() {
    // Index expressions name these fields as F1..F6, but key segments hold 0-based positions, so
    // F2 becomes segment 1. Id at position 4 is the only AutoInc field and Code at position 5 is
    // the only CIString field, which the flag test relies on.
    return {{"OrderNo", T(aftInteger)}, {"Customer", T(aftString)}, {"Placed", T(aftDate)},
            {"Notes", T(aftMemo)},      {"Id", T(aftAutoInc)},      {"Code", T(aftCIString)}};
}

// An index as "name unique/plain desc: field,UPPER(field)" for comparing whole lists.
std::string Describe(const TKeyIndex& index) {
    // The flags come in the fixed order unique, desc, primary. Each segment then prints its
    // 0-based field number, with a "U" prefix for UPPER. For example, the tag "UPPER(F2);F3"
    // marked descending prints "CUSTDATE desc: U1 2".
    std::string s = index.name + (index.unique ? " unique" : "") + (index.descending ? " desc" : "") +
                    (index.primary ? " primary" : "") + ":";
    for (const TKeySegment& seg : index.segments) {
        s += " " + std::string(seg.upper ? "U" : "") + std::to_string(seg.field);
    }
    return s;
}

// The list is mapped in order, so a comparison checks the order of the indexes as well as their
// contents.
std::vector<std::string> Describe(const std::vector<TKeyIndex>& indexes) {
    std::vector<std::string> out;
    for (const TKeyIndex& i : indexes) out.push_back(Describe(i));
    return out;
}

// Each case puts one tag alone in an index file. The result is either exactly one index and no
// left-out entry, or no index and exactly one left-out entry naming the table, the tag and a
// detail text.
TEST(KeysFromIndexFile, ReadsFieldsAndUpperAndLeavesOutTheRestByKind) {
    struct Case {
        const char* name;
        AdtIndexTag tag;
        const char* index;  // the index made, or nullptr
        TLeftOut leftOut;   // when no index is made
    };
    // Only the name, expression and flags are set, so Condition and Skip keep their defaults
    // unless a case sets them as the next lines do.
    const auto tag = [](const char* name, const char* expression, bool unique = false, bool descending = false) {
        AdtIndexTag t;
        t.Name = name;
        t.Expression = expression;
        t.Unique = unique;
        t.Descending = descending;
        return t;
    };
    // A conditional tag sets both the Condition text and Skip. The expected left-out detail is
    // "FOR " followed by the condition.
    AdtIndexTag condition = tag("COND", "F1");
    condition.Condition = "F1 > 5";
    condition.Skip = TAdtTagSkip::Condition;
    // The SkipReason text is passed through unchanged as the detail of a SpecialKey entry.
    AdtIndexTag options = tag("ODD", "F1");
    options.Skip = TAdtTagSkip::UnknownOptions;
    options.SkipReason = "the options 0x63 have unknown bits";
    // The kinds differ by cause. An unknown function, a "+" concatenation or a trailing empty
    // segment in "F1;" is KeyFunction. So is UPPER over a numeric field. A memo field, field zero
    // or a number past the six fields is KeyField, and the detail quotes the field's name or the
    // missing name.
    const Case cases[] = {
        {"one field", tag("ORDNUM", "F1", true), "ORDNUM unique: 0", {}},
        {"upper and a field, descending", tag("CUSTDATE", "UPPER(F2);F3", false, true), "CUSTDATE desc: U1 2", {}},
        {"blanks and lower case", tag("SPACED", " upper ( f2 ) ; f3 "), "SPACED: U1 2", {}},
        {"upper of a CIString", tag("CODE", "UPPER(F6)"), "CODE: U5", {}},
        {"other function", tag("YEARS", "YEAR(F3)"), nullptr, {TLeftOutKind::KeyFunction, "orders", "YEARS", "YEAR(F3)"}},
        {"concatenation", tag("CAT", "F2+F3"), nullptr, {TLeftOutKind::KeyFunction, "orders", "CAT", "F2+F3"}},
        {"empty segment", tag("TRAIL", "F1;"), nullptr, {TLeftOutKind::KeyFunction, "orders", "TRAIL", "F1;"}},
        {"upper of a number", tag("UPNUM", "UPPER(F1)"), nullptr,
         {TLeftOutKind::KeyFunction, "orders", "UPNUM", "UPPER(F1): UPPER of \"OrderNo\", not text"}},
        {"memo field", tag("NOTES", "F4"), nullptr,
         {TLeftOutKind::KeyField, "orders", "NOTES", "F4: \"Notes\" is a memo or binary field"}},
        {"field beyond the table", tag("F9", "F1;F9"), nullptr,
         {TLeftOutKind::KeyField, "orders", "F9", "F1;F9: no field \"F9\""}},
        {"field zero", tag("F0", "F0"), nullptr, {TLeftOutKind::KeyField, "orders", "F0", "F0: no field \"F0\""}},
        {"condition", condition, nullptr, {TLeftOutKind::Condition, "orders", "COND", "FOR F1 > 5"}},
        {"unknown options", options, nullptr,
         {TLeftOutKind::SpecialKey, "orders", "ODD", "the options 0x63 have unknown bits"}},
    };
    // A fresh file and left-out list are built per case, so entries from one case never reach the
    // next.
    for (const Case& c : cases) {
        AdtIndexFile file;
        file.Tags.push_back(c.tag);
        std::vector<TLeftOut> leftOut;
        const TTableKeys keys = KeysFromIndexFile("orders", OrderFields(), file, leftOut);
        if (c.index != nullptr) {
            EXPECT_EQ(Describe(keys.indexes), std::vector<std::string>{c.index}) << c.name;
            EXPECT_TRUE(leftOut.empty()) << c.name;
        } else {
            EXPECT_TRUE(keys.indexes.empty()) << c.name;
            EXPECT_EQ(leftOut, std::vector<TLeftOut>{c.leftOut}) << c.name;
        }
        // No case yields a primary key from an index file, not even the unique ORDNUM tag.
        EXPECT_FALSE(keys.primaryKey) << c.name;
    }
}

// An empty index file still yields one key field per source field. The autoInc and ciString flags
// follow the column types, so only positions 4 and 5 are marked. UsesCiString is true because at
// least one field is CIString.
TEST(KeysFromIndexFile, MarksAutoIncAndCiStringFields) {
    std::vector<TLeftOut> leftOut;
    const TTableKeys keys = KeysFromIndexFile("orders", OrderFields(), {}, leftOut);
    ASSERT_EQ(keys.fields.size(), 6u);
    for (size_t i = 0; i < keys.fields.size(); ++i) {
        EXPECT_EQ(keys.fields[i].autoInc, i == 4) << i;
        EXPECT_EQ(keys.fields[i].ciString, i == 5) << i;
    }
    EXPECT_TRUE(keys.UsesCiString());
}

// A scratch folder for files the test builders write.
class TempFolder {
public:
    // The name joins the process id with a static counter, so folders of one process and of test
    // processes running side by side get different paths. create_directories also makes any
    // missing parents.
    TempFolder() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("qz_schemakeys_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    // remove_all deletes the folder together with every file the builders wrote into it.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // File only joins the name onto the folder path; it creates nothing on disk.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The three tags are written by the builder and read back with ReadAdtIndexFile, so the reader and
// the key translation run together on real bytes. The third tag carries the condition "F1 > 1".
TEST(KeysFromIndexFile, ReadsTheTagsOfAnIndexFileOnDisk) {
    TempFolder dir;
    tablebuilder::BuildIndex({{"ORDNUM", "F1", 8, true},
                              {"CUSTDATE", "UPPER(F2);F3", 18, false, true},
                              {"PART", "F2", 10, true, false, "F1 > 1"}})
        .Save(dir.File("orders.adi"));
    std::vector<TLeftOut> leftOut;
    const TTableKeys keys = KeysFromIndexFile("orders", OrderFields(), ReadAdtIndexFile(dir.File("orders.adi")), leftOut);
    // The directory holds the tags in the order of their names.
    EXPECT_EQ(Describe(keys.indexes), (std::vector<std::string>{"CUSTDATE desc: U1 2", "ORDNUM unique: 0"}));
    // The conditional tag read from disk is left out in the same shape as the one built in memory,
    // with "FOR " before its condition.
    EXPECT_EQ(leftOut, (std::vector<TLeftOut>{{TLeftOutKind::Condition, "orders", "PART", "FOR F1 > 1"}}));
}

// The shop dictionary (DictionaryBuilder.h) written and read back, as a run reads it.
AdtDictionary ShopDictionary(const TempFolder& dir) {
    // The dictionary is saved and then read through ReadAdtDictionaryFile, so the test sees
    // exactly what a run would read from the file.
    tablebuilder::BuildDictionary(tablebuilder::ShopObjects()).Save(dir.File("shop.add"));
    return ReadAdtDictionaryFile(dir.File("shop.add"));
}

// Field lists pair with the dictionary's tables by position: fields[0] with buyers and fields[1]
// with orders. Names match in any letter case. The expected foreign key runs from orders field 1
// (CUSTOMER) to buyers field 0, with a cascading update and a restricted delete.
TEST(KeysFromDictionary, ResolvesKeysPrimaryKeysRelationsDefaultsAndComments) {
    TempFolder dir;
    const AdtDictionary dictionary = ShopDictionary(dir);
    // The table files' names in another letter case than the dictionary's.
    const std::vector<std::optional<std::vector<TSourceField>>> fields{
        std::vector<TSourceField>{{"BUYERCODE", T(aftString)}, {"label", T(aftString)}},
        std::vector<TSourceField>{
            {"orderno", T(aftInteger)}, {"CUSTOMER", T(aftString)}, {"Placed", T(aftDate)}, {"Quantity", T(aftInteger)}}};
    // nullptr passes no code page here; the code-page test below passes one.
    const TDatabaseKeys db = KeysFromDictionary(dictionary, fields, nullptr);
    EXPECT_TRUE(db.leftOut.empty());
    ASSERT_EQ(db.tables.size(), 2u);
    const TTableKeys& buyers = db.tables[0];
    const TTableKeys& orders = db.tables[1];
    EXPECT_EQ(buyers.name, "buyers");
    EXPECT_EQ(Describe(buyers.indexes), std::vector<std::string>{"BUYERCODE unique primary: 0"});
    EXPECT_EQ(buyers.primaryKey, std::optional<size_t>(0));
    EXPECT_EQ(Describe(orders.indexes), (std::vector<std::string>{"ORDNUM unique primary: 0", "BYBUYER: 1"}));
    EXPECT_EQ(orders.primaryKey, std::optional<size_t>(0));
    EXPECT_EQ(orders.comment, "Sales orders of the buyers");
    EXPECT_EQ(orders.fields[3].defaultValue, (TFieldDefault{TDefaultKind::Number, "1"}));
    EXPECT_FALSE(orders.fields[0].defaultValue);
    ASSERT_EQ(orders.foreignKeys.size(), 1u);
    const TForeignKey& fk = orders.foreignKeys[0];
    EXPECT_EQ(fk.name, "orders_buyers");
    EXPECT_EQ(fk.fields, std::vector<size_t>{1});
    EXPECT_EQ(fk.parentTable, 0u);
    EXPECT_EQ(fk.parentFields, std::vector<size_t>{0});
    EXPECT_EQ(fk.onUpdate, TForeignRule::Cascade);
    EXPECT_EQ(fk.onDelete, TForeignRule::Restrict);
    EXPECT_TRUE(buyers.foreignKeys.empty());
}

// Options and Unique are both set from the same flag, so the two never disagree within a built
// key.
AdtDictKey Key(int32_t id, const char* name, const char* expression, bool unique) {
    AdtDictKey k;
    k.Id = id;
    k.Name = name;
    k.Expression = expression;
    k.Options = unique ? 3 : 2;
    k.Unique = unique;
    return k;
}

// A field of the dictionary; defaultText nullptr: no default.
AdtDictField Field(int32_t position, const char* name, const char* defaultText, const char* comment = "") {
    // Field ids start at 101, apart from the key ids 1 to 10 used in SmallDictionary.
    AdtDictField f;
    f.Id = 100 + position;
    f.Name = name;
    f.Position = position;
    // HasDefault follows only whether defaultText is null, so "" is a present but empty default,
    // while nullptr means no default at all.
    f.HasDefault = defaultText != nullptr;
    f.Default = defaultText != nullptr ? defaultText : "";
    f.Comment = comment;
    return f;
}

// A dictionary built in memory: parent (P1 Code CIString, P2 Num Integer, P3 Name Character) and
// child (C1 Id AutoInc, C2 Ref CIString, C3 Num Integer, C4 Name Character).
AdtDictionary SmallDictionary() {
    // Key expressions here name fields by name rather than by F number. The parent has two unique
    // plain keys, one plain key and one unique UPPER key. The child has plain and UPPER keys for
    // the relation cases to choose from.
    AdtDictionary d;
    AdtDictTable parent;
    parent.Name = "parent";
    parent.Keys = {Key(1, "PCODE", "Code", true), Key(2, "PBOTH", "Code;Num", true), Key(3, "PNAME", "Name", false),
                   Key(4, "PUP", "UPPER(Name)", true)};
    parent.PrimaryKey = "PCODE";
    AdtDictTable child;
    child.Name = "child";
    child.Keys = {Key(5, "CID", "Id", true),      Key(6, "CREF", "Ref", false),       Key(7, "CBOTH", "Ref;Num", false),
                  Key(8, "CNAME", "Name", false), Key(9, "CUP", "UPPER(Name)", false), Key(10, "CNUM", "Num", false)};
    child.PrimaryKey = "CID";
    d.Tables = {parent, child};
    return d;
}

// Parent Code and child Ref are both CIString, so a relation between them has matching letter-case
// rules. Name is Character, so pairing it with Code differs.
std::vector<std::optional<std::vector<TSourceField>>> SmallFields() {
    return {std::vector<TSourceField>{{"Code", T(aftCIString)}, {"Num", T(aftInteger)}, {"Name", T(aftString)}},
            std::vector<TSourceField>{
                {"Id", T(aftAutoInc)}, {"Ref", T(aftCIString)}, {"Num", T(aftInteger)}, {"Name", T(aftString)}}};
}

// The table names are spelled in other letter cases than the dictionary's "parent" and "child".
// The left-out entries name the table as "Child", exactly as the relation spells it.
AdtDictRelation Relation(const char* name, const char* parentKey, const char* childKey,
                         TAdtRelationRule update = TAdtRelationRule::Cascade,
                         TAdtRelationRule del = TAdtRelationRule::Restrict) {
    AdtDictRelation r;
    r.Name = name;
    r.ParentTable = "PARENT";  // names match in any letter case
    r.ParentKey = parentKey;
    r.ChildTable = "Child";
    r.ChildKey = childKey;
    r.UpdateRule = update;
    r.DeleteRule = del;
    return r;
}

// Each relation becomes one foreign key on the child, with child positions mapped to parent
// positions. Otherwise it becomes one Relation entry whose detail gives the reason.
TEST(KeysFromDictionary, ResolvesRelationsOrLeavesThemOutSayingWhy) {
    struct Case {
        const char* name;
        AdtDictRelation relation;
        bool parentInScript;
        // The foreign key made: child fields -> parent fields, or empty with the reason.
        std::vector<size_t> fields;
        std::vector<size_t> parentFields;
        const char* why;
    };
    // Worked case: PBOTH is "Code;Num" and CBOTH is "Ref;Num", so child fields {1, 2} map to
    // parent fields {0, 1}. In the last case PCODE and CNAME both have one field, but Character
    // Name against CIString Code differs in case rules.
    const Case cases[] = {
        {"primary key", Relation("r", "PCODE", "CREF"), true, {1}, {0}, nullptr},
        {"unique compound key", Relation("r", "PBOTH", "CBOTH"), true, {1, 2}, {0, 1}, nullptr},
        {"parent not in the script", Relation("r", "PCODE", "CREF"), false, {}, {}, "the table \"PARENT\" is not in the script"},
        {"parent key not unique", Relation("r", "PNAME", "CNAME"), true, {}, {}, "the key \"PNAME\" of \"PARENT\" is not unique"},
        {"parent key on UPPER", Relation("r", "PUP", "CNAME"), true, {}, {},
         "the key \"PUP\" is \"UPPER(Name)\", not plain fields"},
        {"child key on UPPER", Relation("r", "PCODE", "CUP"), true, {}, {},
         "the key \"CUP\" is \"UPPER(Name)\", not plain fields"},
        {"missing key", Relation("r", "PCODE", "NONE"), true, {}, {}, "the table \"child\" has no key \"NONE\""},
        {"different field counts", Relation("r", "PBOTH", "CREF"), true, {}, {},
         "the keys \"CREF\" and \"PBOTH\" have different numbers of fields"},
        {"letter case rules differ", Relation("r", "PCODE", "CNAME"), true, {}, {},
         "the fields \"Name\" and \"Code\" differ in letter case rules"},
    };
    for (const Case& c : cases) {
        AdtDictionary d = SmallDictionary();
        d.Relations = {c.relation};
        auto fields = SmallFields();
        // A reset field list marks a table as not in the script while the dictionary still lists
        // it. The child stays at db.tables[1], so tables keep their dictionary positions.
        if (!c.parentInScript) fields[0].reset();
        const TDatabaseKeys db = KeysFromDictionary(d, fields, nullptr);
        const TTableKeys& child = db.tables[1];
        if (c.why == nullptr) {
            ASSERT_EQ(child.foreignKeys.size(), 1u) << c.name;
            EXPECT_EQ(child.foreignKeys[0].fields, c.fields) << c.name;
            EXPECT_EQ(child.foreignKeys[0].parentFields, c.parentFields) << c.name;
            EXPECT_TRUE(db.leftOut.empty()) << c.name;
        } else {
            EXPECT_TRUE(child.foreignKeys.empty()) << c.name;
            EXPECT_EQ(db.leftOut, (std::vector<TLeftOut>{{TLeftOutKind::Relation, "Child", "r", c.why}})) << c.name;
        }
    }
}

// All sixteen update and delete pairs run, showing each rule maps on its own whatever the other
// one is.
TEST(KeysFromDictionary, MapsEveryRule) {
    const std::pair<TAdtRelationRule, TForeignRule> rules[] = {
        {TAdtRelationRule::Cascade, TForeignRule::Cascade},
        {TAdtRelationRule::Restrict, TForeignRule::Restrict},
        {TAdtRelationRule::SetNull, TForeignRule::SetNull},
        {TAdtRelationRule::SetDefault, TForeignRule::SetDefault},
    };
    for (const auto& [update, updateWanted] : rules) {
        for (const auto& [del, delWanted] : rules) {
            AdtDictionary d = SmallDictionary();
            d.Relations = {Relation("r", "PCODE", "CREF", update, del)};
            const TDatabaseKeys db = KeysFromDictionary(d, SmallFields(), nullptr);
            ASSERT_EQ(db.tables[1].foreignKeys.size(), 1u);
            EXPECT_EQ(db.tables[1].foreignKeys[0].onUpdate, updateWanted);
            EXPECT_EQ(db.tables[1].foreignKeys[0].onDelete, delWanted);
        }
    }
}

// Dictionary field names match the columns in any case, such as "ID" and "ref". "Gone" matches no
// column and yields no left-out entry, so only three defaults are reported. An AutoInc default is
// refused, with a note on why.
TEST(KeysFromDictionary, LeavesOutDefaultsItCannotTranslateAndReadsTextsInTheCodePage) {
    AdtDictionary d = SmallDictionary();
    AdtDictTable& child = d.Tables[1];
    child.Comment = "Caf\xE9";  // Windows-1252
    child.Fields = {
        Field(1, "ID", "5"),  // an AutoInc numbers itself
        Field(2, "ref", "'x'", "Fr\xFCh"),
        Field(3, "Num", "RECNO()"),
        Field(4, "Name", "12"),  // a number on a text column
        Field(5, "Gone", "1", "no such field"),
    };
    // With code page 1252, each non-ASCII byte of a comment is turned into its two-byte UTF-8
    // sequence, as the expected strings show.
    const TDatabaseKeys db = KeysFromDictionary(d, SmallFields(), FindCodePage(1252));
    const TTableKeys& keys = db.tables[1];
    EXPECT_EQ(keys.comment, "Caf\xC3\xA9");
    EXPECT_EQ(keys.fields[1].comment, "Fr\xC3\xBCh");
    EXPECT_EQ(keys.fields[1].defaultValue, (TFieldDefault{TDefaultKind::Text, "x"}));
    EXPECT_FALSE(keys.fields[0].defaultValue);
    EXPECT_FALSE(keys.fields[2].defaultValue);
    EXPECT_FALSE(keys.fields[3].defaultValue);
    EXPECT_EQ(db.leftOut, (std::vector<TLeftOut>{
                              {TLeftOutKind::Default, "child", "ID", "5 (an AutoInc field numbers itself)"},
                              {TLeftOutKind::Default, "child", "Num", "RECNO()"},
                              {TLeftOutKind::Default, "child", "Name", "12"},
                          }));
}

// The primary key name "pup" matches the key PUP in any case. Because PUP is over UPPER(Name)
// rather than plain fields, primaryKey stays unset. PUP (the fourth key, so indexes[3]) remains a
// unique index with segment U2, and a PrimaryKey entry records the choice.
TEST(KeysFromDictionary, PrimaryKeyOnUpperBecomesAUniqueIndex) {
    AdtDictionary d = SmallDictionary();
    d.Tables[0].PrimaryKey = "pup";
    const TDatabaseKeys db = KeysFromDictionary(d, SmallFields(), nullptr);
    EXPECT_FALSE(db.tables[0].primaryKey);
    EXPECT_EQ(Describe(db.tables[0].indexes[3]), "PUP unique: U2");
    EXPECT_EQ(db.leftOut, (std::vector<TLeftOut>{{TLeftOutKind::PrimaryKey, "parent", "PUP",
                                                   "UPPER(Name): a unique index stands for it"}}));
}

// The reader's warnings are sorted into kinds by their wording, each keeping the quoted name as
// its object. The memo-file warning yields no entry, which is why five entries come from six
// warnings.
TEST(KeysFromDictionary, CarriesTheReadersLeftOutObjectsByKind) {
    AdtDictionary d = SmallDictionary();
    d.Warnings = {
        "Key 40 \"PART\" is left out: it has the condition \"Num > 1\".",
        "Key 41 \"FTS\" is left out: it is a full-text key.",
        "Key 42 \"CUST\" is left out: it is a custom or user-defined key (options 6).",
        "Relation 43 \"lost\" is left out: its parent table 99 does not exist.",
        "2 objects of the unknown type \"View\" are left out.",
        "The comment of Table 10 \"t\" is read as empty: the dictionary has no memo file.",
    };
    const TDatabaseKeys db = KeysFromDictionary(d, SmallFields(), nullptr);
    std::vector<std::pair<TLeftOutKind, std::string>> got;
    for (const TLeftOut& l : db.leftOut) got.emplace_back(l.kind, l.object);
    EXPECT_EQ(got, (std::vector<std::pair<TLeftOutKind, std::string>>{{TLeftOutKind::Condition, "PART"},
                                                                      {TLeftOutKind::SpecialKey, "FTS"},
                                                                      {TLeftOutKind::SpecialKey, "CUST"},
                                                                      {TLeftOutKind::Relation, "lost"},
                                                                      {TLeftOutKind::Object, "View"}}));
    // An Object entry keeps the whole warning as its detail.
    EXPECT_EQ(db.leftOut[4].detail, d.Warnings[4]);
}

// One message is made per kind, and kinds come in their own order rather than the input's:
// KeyFunction comes before Default even though a Default entry comes first. Within a kind, entries
// keep input order under a count. An empty input gives no messages.
TEST(LeftOutMessages, OneMessagePerKindInTheKindsOrder) {
    const std::vector<TLeftOut> leftOut{
        {TLeftOutKind::Default, "t", "A", "RECNO()"},
        {TLeftOutKind::KeyFunction, "t", "K1", "LEFT(F2,3)"},
        {TLeftOutKind::Default, "u", "B", "X+1"},
        {TLeftOutKind::Object, "", "View", ""},
    };
    EXPECT_EQ(LeftOutMessages(leftOut),
              (std::vector<std::string>{
                  "Left out, 1 keys with expressions other than fields and UPPER(field): \"t\".\"K1\" (LEFT(F2,3)).",
                  "Left out, 2 defaults that are expressions or do not suit their columns: \"t\".\"A\" (RECNO()); "
                  "\"u\".\"B\" (X+1).",
                  "Left out, 1 other objects of the data dictionary: \"View\".",
              }));
    EXPECT_TRUE(LeftOutMessages({}).empty());
}

// The same leftOut list is reused across calls, so its staying empty after the PostgreSQL call
// shows that dialect added nothing. With CBOTH as the primary key, the AutoInc Id is no longer the
// whole key, and only SQLite reports it as an Identity entry.
TEST(AddDialectLeftOut, SqliteNumbersOnlyAnAutoIncThatIsTheWholePrimaryKey) {
    AdtDictionary d = SmallDictionary();
    const TDatabaseKeys db = KeysFromDictionary(d, SmallFields(), nullptr);
    std::vector<TLeftOut> leftOut;
    AddDialectLeftOut(db.tables[1], kLite, leftOut);
    EXPECT_TRUE(leftOut.empty());  // child's primary key is its AutoInc Id
    EXPECT_EQ(db.tables[1].SqliteRowidField(), std::optional<size_t>(0));
    d.Tables[1].PrimaryKey = "CBOTH";
    const TDatabaseKeys other = KeysFromDictionary(d, SmallFields(), nullptr);
    AddDialectLeftOut(other.tables[1], kPg, leftOut);
    EXPECT_TRUE(leftOut.empty());  // PostgreSQL numbers every identity
    AddDialectLeftOut(other.tables[1], kLite, leftOut);
    EXPECT_EQ(leftOut, (std::vector<TLeftOut>{{TLeftOutKind::Identity, "child", "Id",
                                               "an AutoInc field that is not the whole primary key"}}));
}

// Claim returns the preferred name while it is free. Otherwise it tries table_preferred, then adds
// the suffixes _2, _3 and so on. Names compare without case in SQLite and exactly in PostgreSQL.
TEST(SchemaNames, ClaimsUniqueNamesAsEachDatabaseComparesThem) {
    const std::string long60(60, 'n');
    // 61 bytes of 'e' plus a 3-byte sequence make 64 bytes. Cutting at 63 would split the
    // sequence, so the whole character is dropped.
    const std::string euro = std::string(61, 'e') + "\xE2\x82\xAC";  // a 3-byte character across byte 63
    struct Case {
        const char* name;
        TOutputFormat format;
        std::vector<std::pair<std::string, std::string>> claims;  // preferred, table
        std::vector<std::string> expected;
    };
    // Long-name trace: the first claim takes the 60 bytes as given. The second, "tab_" plus 60, is
    // 64 bytes, so it is cut to "tab_" plus 59. The third needs "_2", so it keeps "tab_" plus 57
    // to stay at 63. Each control character becomes "_", and an empty name becomes "key".
    const Case cases[] = {
        {"table name taken, SQLite ignores case", kLite, {{"ORDERS", "orders"}, {"ORDERS", "orders"}, {"orders", "orders"}},
         {"orders_ORDERS", "orders_ORDERS_2", "orders_orders_3"}},
        {"PostgreSQL compares exactly", kPg, {{"ORDERS", "orders"}, {"ORDERS", "orders"}, {"orders", "orders"}},
         {"ORDERS", "orders_ORDERS", "orders_orders"}},
        {"same tag in two tables", kPg, {{"ID", "a"}, {"ID", "b"}, {"ID", "b"}}, {"ID", "b_ID", "b_ID_2"}},
        {"SQLite keeps sqlite_ names", kLite, {{"sqlite_auto", "t"}}, {"t_sqlite_auto"}},
        {"control characters", kPg, {{"a\nb\x01", "t"}}, {"a_b_"}},
        {"empty name", kPg, {{"", "t"}, {"", "t"}}, {"key", "t_key"}},
        {"PostgreSQL cut to 63 bytes before the suffix", kPg, {{long60, "tab"}, {long60, "tab"}, {long60, "tab"}},
         {long60, "tab_" + long60.substr(0, 59), "tab_" + long60.substr(0, 57) + "_2"}},
        {"PostgreSQL cuts before a whole character", kPg, {{euro, "t"}}, {std::string(61, 'e')}},
        {"SQLite keeps long names", kLite, {{euro, "t"}}, {euro}},
    };
    // A fresh TSchemaNames per case reserves "orders" first, so in SQLite even the first "ORDERS"
    // claim collides with it.
    for (const Case& c : cases) {
        TSchemaNames names(c.format);
        names.Reserve("orders");
        std::vector<std::string> got;
        for (const auto& [preferred, table] : c.claims) got.push_back(names.Claim(preferred, table));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Both dialects double a single quote, so injected text stays inside one literal. PostgreSQL
// switches to an E'' string when a backslash or control character appears, doubling backslashes
// and writing \n and \r. SQLite keeps the backslash and the newline as they are, but splices a
// carriage return in as char(13) within a parenthesized concatenation.
TEST(AppendSqlText, KeepsEveryTextInsideItsQuotes) {
    struct Case {
        const char* text;
        const char* postgres;
        const char* sqlite;
    };
    const Case cases[] = {
        {"plain", "'plain'", "'plain'"},
        {"it's", "'it''s'", "'it''s'"},
        {"'); DROP TABLE x; --", "'''); DROP TABLE x; --'", "'''); DROP TABLE x; --'"},
        {"back\\slash'", "E'back\\\\slash'''", "'back\\slash'''"},
        {"two\nlines", "E'two\\nlines'", "'two\nlines'"},
        {"cr\r'", "E'cr\\r'''", "('cr'||char(13)||'''')"},
        {"", "''", "''"},
    };
    // AppendSqlText appends to its target, so each case starts from empty strings.
    for (const Case& c : cases) {
        std::string pg;
        std::string lite;
        AppendSqlText(pg, c.text, kPg);
        AppendSqlText(lite, c.text, kLite);
        EXPECT_EQ(pg, c.postgres) << c.text;
        EXPECT_EQ(lite, c.sqlite) << c.text;
    }
}

// Fragments for the small dictionary with a relation, defaults of every kind and comments.
struct Rendered {
    // db holds the keys after NameKeys has named them, and names holds, for each table in the same
    // order, the names the fragments print.
    TDatabaseKeys db;
    std::vector<TTableNames> names;
};

// The relation sets a nulling update and a cascading delete. The comments carry CR LF and
// quote-breaking text, and the defaults cover text, number and a refused quote. Every table name
// is reserved before any key is named, so no key can take a table's name.
Rendered SmallRendered(TOutputFormat format) {
    AdtDictionary d = SmallDictionary();
    d.Relations = {Relation("fk_ref", "PCODE", "CREF", TAdtRelationRule::SetNull, TAdtRelationRule::Cascade)};
    d.Tables[1].Comment = "Children";
    d.Tables[1].Fields = {Field(1, "Id", nullptr, "Number\r\nof the child"),
                          Field(2, "Ref", "'a''b'"),  // not translated: a quote inside
                          Field(3, "Num", "-4"), Field(4, "Name", "\"O'Neil\"", "x'); DROP TABLE y; --")};
    Rendered r{KeysFromDictionary(d, SmallFields(), nullptr), {}};
    TSchemaNames names(format);
    for (const TTableKeys& t : r.db.tables) names.Reserve(t.name);
    // NameKeys changes the tables' keys, which is why this loop takes them as non-const.
    for (TTableKeys& t : r.db.tables) NameKeys(t, t.name, names, nullptr);
    for (const TTableKeys& t : r.db.tables) {
        TTableNames n;
        n.name = t.name;
        // PostgreSQL qualifies with the public schema and SQLite uses the bare quoted name. The
        // columns follow field order, so segment numbers index straight into them.
        n.qualified = format == kPg ? "\"public\".\"" + t.name + "\"" : "\"" + t.name + "\"";
        for (const TKeyField& f : t.fields) n.columns.push_back(f.name);
        r.names.push_back(n);
    }
    return r;
}

// In PostgreSQL, citext is enabled only when a CIString field is used. Keys and comments come
// after the rows as ALTER, CREATE INDEX and COMMENT statements, so inline comments and table
// constraints are empty. The setval call sets the next value to the largest Id, or 0, plus one,
// with is_called false, so that value is the next one handed out.
TEST(Render, PostgresFragments) {
    const Rendered r = SmallRendered(kPg);
    const TTableKeys& parent = r.db.tables[0];
    const TTableKeys& child = r.db.tables[1];
    EXPECT_EQ(KeysPreamble(kPg, child.UsesCiString()), "CREATE EXTENSION IF NOT EXISTS citext;\n");
    EXPECT_EQ(KeysPreamble(kPg, false), "");
    std::vector<std::string> clauses;
    for (size_t i = 0; i < child.fields.size(); ++i) clauses.push_back(ColumnClauses(child, i, kPg));
    EXPECT_EQ(clauses, (std::vector<std::string>{" GENERATED BY DEFAULT AS IDENTITY", "", " DEFAULT -4",
                                                 " DEFAULT 'O''Neil'"}));
    EXPECT_EQ(ColumnComment(child, 0, kPg, "    "), "");
    EXPECT_EQ(TableConstraints(child, r.names[1], r.names, kPg, "    "), "");
    EXPECT_EQ(AfterRows(parent, r.names[0], kPg),
              "ALTER TABLE \"public\".\"parent\" ADD CONSTRAINT \"PCODE\" PRIMARY KEY (\"Code\");\n"
              "ALTER TABLE \"public\".\"parent\" ADD CONSTRAINT \"PBOTH\" UNIQUE (\"Code\", \"Num\");\n"
              "CREATE INDEX \"PNAME\" ON \"public\".\"parent\" (\"Name\");\n"
              "CREATE UNIQUE INDEX \"PUP\" ON \"public\".\"parent\" (UPPER(\"Name\"));\n");
    EXPECT_EQ(AfterRows(child, r.names[1], kPg),
              "ALTER TABLE \"public\".\"child\" ADD CONSTRAINT \"CID\" PRIMARY KEY (\"Id\");\n"
              "CREATE INDEX \"CREF\" ON \"public\".\"child\" (\"Ref\");\n"
              "CREATE INDEX \"CBOTH\" ON \"public\".\"child\" (\"Ref\", \"Num\");\n"
              "CREATE INDEX \"CNAME\" ON \"public\".\"child\" (\"Name\");\n"
              "CREATE INDEX \"CUP\" ON \"public\".\"child\" (UPPER(\"Name\"));\n"
              "CREATE INDEX \"CNUM\" ON \"public\".\"child\" (\"Num\");\n"
              "COMMENT ON TABLE \"public\".\"child\" IS 'Children';\n"
              "COMMENT ON COLUMN \"public\".\"child\".\"Id\" IS E'Number\\r\\nof the child';\n"
              "COMMENT ON COLUMN \"public\".\"child\".\"Name\" IS 'x''); DROP TABLE y; --';\n"
              "SELECT setval(pg_get_serial_sequence('\"public\".\"child\"', 'Id'), "
              "GREATEST(COALESCE(MAX(\"Id\"), 0), 0) + 1, false) AS quillex_next_number FROM \"public\".\"child\" "
              "\\gset\n");
    EXPECT_EQ(AfterAllTables(r.db, r.names, kPg),
              "ALTER TABLE \"public\".\"child\" ADD CONSTRAINT \"fk_ref\" FOREIGN KEY (\"Ref\") REFERENCES "
              "\"public\".\"parent\" (\"Code\") ON UPDATE SET NULL ON DELETE CASCADE;\n");
    // The only left-out entry is Ref's default, refused by translation.
    EXPECT_EQ(r.db.leftOut, (std::vector<TLeftOut>{{TLeftOutKind::Default, "child", "Ref", "'a''b'"}}));
}

TEST(Render, SqliteFragments) {
    const Rendered r = SmallRendered(kLite);
    const TTableKeys& parent = r.db.tables[0];
    const TTableKeys& child = r.db.tables[1];
    EXPECT_EQ(KeysPreamble(kLite, true), "PRAGMA foreign_keys=OFF;\n");
    std::vector<std::string> clauses;
    for (size_t i = 0; i < child.fields.size(); ++i) clauses.push_back(ColumnClauses(child, i, kLite));
    EXPECT_EQ(clauses, (std::vector<std::string>{" PRIMARY KEY", " COLLATE NOCASE", " DEFAULT -4", " DEFAULT 'O''Neil'"}));
    EXPECT_EQ(ColumnClauses(parent, 0, kLite), " COLLATE NOCASE");
    // The CR LF splits the comment into two line comments, each followed by a newline and the
    // indent, so the column definition resumes on a fresh line. A trailing "--" stays harmless
    // inside its comment line.
    EXPECT_EQ(ColumnComment(child, 0, kLite, "    "), "-- Number\n    -- of the child\n    ");
    EXPECT_EQ(ColumnComment(child, 3, kLite, "  "), "-- x'); DROP TABLE y; --\n  ");
    EXPECT_EQ(ColumnComment(child, 1, kLite, "  "), "");
    EXPECT_EQ(TableComment(child, kLite, "    "), "-- Children\n    ");
    EXPECT_EQ(TableConstraints(parent, r.names[0], r.names, kLite, "    "),
              ",\n    CONSTRAINT \"PCODE\" PRIMARY KEY (\"Code\")");
    // The AutoInc primary key is the rowid: no table constraint for it.
    EXPECT_EQ(TableConstraints(child, r.names[1], r.names, kLite, "    "),
              ",\n    CONSTRAINT \"fk_ref\" FOREIGN KEY (\"Ref\") REFERENCES \"parent\" (\"Code\") ON UPDATE SET NULL "
              "ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED");
    EXPECT_EQ(AfterRows(parent, r.names[0], kLite),
              "CREATE UNIQUE INDEX \"PBOTH\" ON \"parent\" (\"Code\", \"Num\");\n"
              "CREATE INDEX \"PNAME\" ON \"parent\" (\"Name\");\n"
              "CREATE UNIQUE INDEX \"PUP\" ON \"parent\" (UPPER(\"Name\"));\n");
    EXPECT_EQ(AfterAllTables(r.db, r.names, kLite),
              "CREATE TEMP TABLE \"quillex_foreign_key_check\" (\"violations\" INTEGER CHECK (\"violations\" = 0));\n"
              "INSERT INTO temp.\"quillex_foreign_key_check\" SELECT count(*) FROM pragma_foreign_key_check;\n"
              "DROP TABLE temp.\"quillex_foreign_key_check\";\n");
}

// The string column only carries the default; rendering depends on the default's kind. PostgreSQL
// uses LOCALTIME and LOCALTIMESTAMP, while SQLite wraps each function default in parentheses, as
// it requires for expression defaults. Text uses the same escaping as AppendSqlText.
TEST(Render, DefaultsOfEveryKindInBothDialects) {
    struct Case {
        TFieldDefault value;
        const char* postgres;
        const char* sqlite;
    };
    const Case cases[] = {
        {{TDefaultKind::Logical, "1"}, " DEFAULT true", " DEFAULT 1"},
        {{TDefaultKind::Logical, "0"}, " DEFAULT false", " DEFAULT 0"},
        {{TDefaultKind::Number, "-0.5"}, " DEFAULT -0.5", " DEFAULT -0.5"},
        {{TDefaultKind::Text, "a\\b\r\n"}, " DEFAULT E'a\\\\b\\r\\n'", " DEFAULT ('a\\b'||char(13)||'\n')"},
        {{TDefaultKind::CurrentDate, ""}, " DEFAULT CURRENT_DATE", " DEFAULT (date('now','localtime'))"},
        {{TDefaultKind::CurrentTime, ""}, " DEFAULT LOCALTIME", " DEFAULT (time('now','localtime'))"},
        {{TDefaultKind::CurrentStamp, ""}, " DEFAULT LOCALTIMESTAMP", " DEFAULT (datetime('now','localtime'))"},
        {{TDefaultKind::StartOfToday, ""}, " DEFAULT CAST(CURRENT_DATE AS timestamp)",
         " DEFAULT (datetime('now','localtime','start of day'))"},
    };
    for (const Case& c : cases) {
        TTableKeys keys;
        keys.fields.resize(1);
        keys.fields[0].name = "f";
        keys.fields[0].type = T(aftString);
        keys.fields[0].defaultValue = c.value;
        EXPECT_EQ(ColumnClauses(keys, 0, kPg), c.postgres);
        EXPECT_EQ(ColumnClauses(keys, 0, kLite), c.sqlite);
    }
}

// A quote inside an index or column name is doubled within its identifier quotes. The descending
// flag puts DESC on every segment, including the UPPER one.
TEST(Render, DescendingAndHostileNamesStayQuoted) {
    TTableKeys keys;
    keys.fields.resize(2);
    keys.indexes = {{"x\"); DROP TABLE t; --", "x\"); DROP TABLE t; --", true, true, false, {{0, true}, {1, false}}},
                    {"plain", "plain", true, true, false, {{1, false}}}};
    const TTableNames names{"\"public\".\"t\"", "t", {"a\"b", "c"}};
    EXPECT_EQ(AfterRows(keys, names, kPg),
              "CREATE UNIQUE INDEX \"x\"\"); DROP TABLE t; --\" ON \"public\".\"t\" (UPPER(\"a\"\"b\") DESC, \"c\" DESC);\n"
              "CREATE UNIQUE INDEX \"plain\" ON \"public\".\"t\" (\"c\" DESC);\n");
}

}  // namespace
}  // namespace qz
