/*
 * Builds the key model for the SQL scripts: each table's fields, indexes, primary key, foreign
 * keys, defaults and comments. It reads either an index file's tags or a data dictionary, and
 * gives each key a unique SQL name. Key expressions are parsed into field segments, defaults are
 * translated into typed default values, and dictionary relations become foreign keys on their
 * child tables. Whatever cannot be carried over is collected as left-out items, and
 * LeftOutMessages groups them by kind. KeysFromDictionary builds every present table's fields and
 * indexes before it adds any relation, because a relation needs both tables built; TSchemaNames
 * then hands out names through Claim, and NameKeys uses it.
 */
#include "output/SchemaKeys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "adt/AdtFormat.h"
#include "platform/Text.h"

namespace qz {

namespace {

// PostgreSQL keeps this many bytes of a name (NAMEDATALEN - 1).
constexpr size_t kPostgresNameBytes = 63;

// A text of the source in UTF-8 (read in the code page unless it is UTF-8 already), without
// NUL bytes, which no database text holds.
std::string SourceText(std::string_view text, const CodePage* page) {
    // Text that is already well-formed UTF-8 is kept as it is, even when the table's code page
    // differs; other text is converted, with the default code page when no page is given. NULs are
    // erased after either branch, so neither the kept nor the converted text keeps one.
    std::string utf8;
    if (IsWellFormedUtf8(text)) {
        utf8.assign(text);
    } else {
        AppendCodePageAsUtf8(utf8, text, page != nullptr ? *page : *FindCodePage(kDefaultCodePage));
    }
    std::erase(utf8, '\0');
    return utf8;
}

// Only space and TAB count as blanks; other control characters stay part of a name or expression.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Removes `word` (ASCII letter case ignored) from the front of s; false when s does not start so.
bool EatWord(std::string_view& s, std::string_view word) {
    // This is a case-blind prefix match: blanks before the word are not skipped, and what follows
    // the word is not checked. Callers test the rest themselves, as ClockOf and the UPPER parse
    // do.
    if (s.size() < word.size() || !AsciiSameText(s.substr(0, word.size()), word)) return false;
    s.remove_prefix(word.size());
    return true;
}

bool EatChar(std::string_view& s, char c) {
    // Blanks on both sides are trimmed before the test, and s stays trimmed even when the
    // character is not there.
    s = TrimBlanks(s);
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

// Character data held in the record: what a key and UPPER can use.
bool IsRecordText(const FieldTypeRow& type) {
    return type.cellType == ictString && !type.binary && !type.memo;
}

// Text of any kind, in the record or the memo file: what a text default suits.
bool IsText(const FieldTypeRow& type) {
    return (type.cellType == ictString || type.cellType == ictMemo) && !type.binary;
}

// The text is put between double quotes as it stands, without doubling inner quotes. In this code
// it is used only in left-out details and messages.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// ---------------------------------------------------------------------------------------------
// Key expressions: segments separated by ';', each a field or UPPER(field).

struct TParsedKey {
    // ok stays false until every segment resolves. An early return keeps why at KeyFunction unless
    // a step sets KeyField, and segments may then hold the segments read before the failing one.
    bool ok = false;
    TLeftOutKind why = TLeftOutKind::KeyFunction;
    // detail starts as the bare expression. That is the text reported when a segment is no field
    // reference at all.
    std::string detail;
    std::vector<TKeySegment> segments;
};

// Resolves a field reference of the expression: the field's index, or nullopt with `function`
// telling whether the text is no reference at all (rather than one to a field the table lacks).
using TFieldResolver = std::optional<size_t> (*)(std::string_view ref, const std::vector<TSourceField>& fields,
                                                  bool& function);

// F<n>: field n, 1-based (index files).
std::optional<size_t> ResolveFieldNumber(std::string_view ref, const std::vector<TSourceField>& fields,
                                         bool& function) {
    // function is set before any test, so every early return means the text is not a field
    // reference. Only text of the form F followed by digits alone clears it. An out-of-range
    // number such as F0, or F9 in a table of 5 fields, therefore counts as a missing field rather
    // than an expression. from_chars into size_t takes no sign, so F+1 is an expression.
    function = true;
    if (ref.size() < 2 || (ref[0] != 'F' && ref[0] != 'f')) return std::nullopt;
    size_t n = 0;
    const auto [end, ec] = std::from_chars(ref.data() + 1, ref.data() + ref.size(), n);
    if (ec != std::errc() || end != ref.data() + ref.size()) return std::nullopt;
    function = false;
    if (n < 1 || n > fields.size()) return std::nullopt;
    // Example: F3 gives index 2.
    return n - 1;
}

// A field name, ASCII letter case ignored (dictionaries).
std::optional<size_t> ResolveFieldName(std::string_view ref, const std::vector<TSourceField>& fields,
                                       bool& function) {
    // The first field whose name matches, ASCII case ignored, wins.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (AsciiSameText(fields[i].name, ref)) return i;
    }
    // A name that matches no field counts as an expression only when it is empty or holds an
    // operator, quote, bracket or comma. A plain word such as NAME2 is taken as a field the table
    // lacks and is reported under KeyField.
    function = ref.empty() || ref.find_first_of("()+-*/,'\"$!=<>") != std::string_view::npos;
    return std::nullopt;
}

TParsedKey ParseKeyExpression(std::string_view expression, const std::vector<TSourceField>& fields,
                              TFieldResolver resolve) {
    // Each ';'-separated segment is trimmed and resolved in turn, and the first failure ends the
    // parse. An empty segment, as in A;;B or after a trailing ';', reaches the resolver as an
    // empty reference, which both resolvers treat as an expression.
    TParsedKey key;
    key.detail = std::string(expression);
    std::string_view rest = expression;
    while (true) {
        const size_t semicolon = rest.find(';');
        std::string_view segment = TrimBlanks(rest.substr(0, semicolon));
        TKeySegment s;
        std::string_view inner = segment;
        // Both the word and the '(' must match. For a field named UPPERCODE only the prefix
        // matches: inner changes but segment does not, so the whole text is resolved as a field
        // name. UPPER ( NAME ) with blanks is accepted because EatChar and TrimBlanks skip them.
        if (EatWord(inner, "UPPER") && EatChar(inner, '(')) {
            inner = TrimBlanks(inner);
            // A missing closing parenthesis returns with why still KeyFunction.
            if (inner.empty() || inner.back() != ')') return key;
            inner.remove_suffix(1);
            inner = TrimBlanks(inner);
            s.upper = true;
            segment = inner;
        }
        bool function = false;
        const std::optional<size_t> field = resolve(segment, fields, function);
        if (!field) {
            // Only a reference that looks like a field name switches the reason to KeyField and
            // names the segment. An expression keeps the default reason and the bare expression as
            // its detail.
            if (!function) {
                key.why = TLeftOutKind::KeyField;
                key.detail = std::string(expression) + ": no field " + Quoted(segment);
            }
            return key;
        }
        s.field = *field;
        const FieldTypeRow& type = *fields[s.field].type;
        // Memo and binary fields are refused in every key, with or without UPPER, before the UPPER
        // check runs.
        if (type.memo || type.binary) {
            key.why = TLeftOutKind::KeyField;
            key.detail = std::string(expression) + ": " + Quoted(fields[s.field].name) + " is a memo or binary field";
            return key;
        }
        // UPPER of a number, date or logical field keeps the KeyFunction reason.
        if (s.upper && !IsRecordText(type)) {
            key.detail = std::string(expression) + ": UPPER of " + Quoted(fields[s.field].name) + ", not text";
            return key;
        }
        key.segments.push_back(s);
        // The last segment has no ';' after it, so npos ends the loop here before rest is cut.
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    key.ok = true;
    return key;
}

// The result keeps the fields' order, so a segment's field index also indexes this vector. autoInc
// and ciString are found by comparing the type row's address with the rows FieldTypeOf returns for
// those two types.
std::vector<TKeyField> KeyFieldsOf(const std::vector<TSourceField>& fields) {
    std::vector<TKeyField> out;
    out.reserve(fields.size());
    for (const TSourceField& f : fields) {
        TKeyField k;
        k.name = f.name;
        k.type = f.type;
        k.autoInc = f.type == &FieldTypeOf(aftAutoInc);
        k.ciString = f.type == &FieldTypeOf(aftCIString);
        out.push_back(std::move(k));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Defaults.

// What a clock function of the engine's expressions yields.
enum class TClock : uint8_t { Date, Time, Stamp };

struct TClockFunction {
    std::string_view name;
    bool parensRequired;  // NOW() must have its parentheses; CURRENT_DATE may go without
    TClock yields;
};

// The functions of the current date and time a default may name.
constexpr std::array<TClockFunction, 8> kClockFunctions{{
    {"NOW", true, TClock::Stamp},
    {"TODAY", true, TClock::Date},
    {"DATE", true, TClock::Date},
    {"CURDATE", true, TClock::Date},
    {"CURTIME", true, TClock::Time},
    {"CURRENT_DATE", false, TClock::Date},
    {"CURRENT_TIME", false, TClock::Time},
    {"CURRENT_TIMESTAMP", false, TClock::Stamp},
}};

// The name must stand alone or be followed by '(' and ')', with only blanks between and after
// them. For example, NOW ( ) yields Stamp, NOW alone yields nothing, and both CURRENT_DATE and
// CURRENT_DATE() yield Date. Anything after the parentheses, as in NOW()+1, makes the text no
// clock.
std::optional<TClock> ClockOf(std::string_view text) {
    for (const TClockFunction& f : kClockFunctions) {
        std::string_view rest = text;
        // The entries are tried in order. CURRENT_TIME matches the front of CURRENT_TIMESTAMP, but
        // the leftover STAMP is neither empty nor '(', so the later CURRENT_TIMESTAMP entry is the
        // one that yields.
        if (!EatWord(rest, f.name)) continue;
        rest = TrimBlanks(rest);
        if (rest.empty() && !f.parensRequired) return f.yields;
        if (EatChar(rest, '(') && EatChar(rest, ')') && TrimBlanks(rest).empty()) return f.yields;
    }
    return std::nullopt;
}

// The clock's value in a column of that kind; nullopt when the column holds none of it.
std::optional<TDefaultKind> ClockDefault(TClock clock, TDateTimeKind column) {
    // A date or time column takes a timestamp clock as its own part. A timestamp column takes a
    // date clock as the start of today but refuses a time clock. Example: CURTIME for a date
    // column gives nullopt.
    switch (column) {
        case TDateTimeKind::Date:
            if (clock != TClock::Time) return TDefaultKind::CurrentDate;
            break;
        case TDateTimeKind::Time:
            if (clock != TClock::Date) return TDefaultKind::CurrentTime;
            break;
        case TDateTimeKind::TimeStamp:
            if (clock == TClock::Stamp) return TDefaultKind::CurrentStamp;
            if (clock == TClock::Date) return TDefaultKind::StartOfToday;
            break;
        case TDateTimeKind::None:
            break;
    }
    return std::nullopt;
}

// A number as [-]digits[.digits], leading zeros and a '+' dropped; nullopt when it is none.
std::optional<std::string> CanonicalNumber(std::string_view text) {
    // Examples: +007.50 gives 7.50, -.5 gives -0.5, 5. gives 5, and a lone '.' gives nullopt.
    // Trailing zeros are kept, -0 stays -0, and an exponent such as 1e3 is refused.
    std::string out;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') out.push_back('-');
        text.remove_prefix(1);
    }
    const size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    out.append(whole.empty() ? "0" : whole);
    if (!fraction.empty()) out.append(".").append(fraction);
    return out;
}

// Whether a whole number fits an integer column of that width.
bool FitsInteger(const std::string& number, int width) {
    // A value beyond int64 fails to parse and so does not fit. Widths other than 2 and 4 accept
    // any int64. Example: 40000 fits width 4 but not width 2.
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    if (width == 2) return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
    if (width == 4) return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    return true;
}

}  // namespace

std::optional<TFieldDefault> TranslateDefault(std::string_view text, const FieldTypeRow& type) {
    // The text is tried in this order: logical words for a Boolean column (which takes nothing
    // else), then a quoted text, then a clock function, then a number. Text that none of these
    // takes gives nullopt, which BuildDictionaryTable reports as a left-out default.
    text = TrimBlanks(text);
    if (text.empty()) return std::nullopt;
    if (type.cellType == ictBoolean) {
        for (std::string_view word : {"TRUE", ".T."}) {
            // Letter case is ignored, so true and .t. both give 1.
            if (AsciiSameText(text, word)) return TFieldDefault{TDefaultKind::Logical, "1"};
        }
        for (std::string_view word : {"FALSE", ".F."}) {
            if (AsciiSameText(text, word)) return TFieldDefault{TDefaultKind::Logical, "0"};
        }
        return std::nullopt;
    }
    // The text must open and close with the same quote character; a text with mixed quotes falls
    // through to the later tests. Two quotes with nothing between them give an empty text default.
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
        const std::string_view inner = text.substr(1, text.size() - 2);
        // The engine's texts have no escapes: the quote that opens a text cannot stand inside it.
        if (!IsText(type) || inner.find(text.front()) != std::string_view::npos ||
            inner.find('\0') != std::string_view::npos) {
            // A quoted text for a number or date column is refused here rather than read as a
            // number, so a quoted 5 is no default of an integer column.
            return std::nullopt;
        }
        return TFieldDefault{TDefaultKind::Text, std::string(inner)};
    }
    // A clock name that suits the column gives that default. One that does not ends the search and
    // is never tried as a number.
    if (const std::optional<TClock> clock = ClockOf(text)) {
        if (const std::optional<TDefaultKind> kind = ClockDefault(*clock, type.dateTime)) return TFieldDefault{*kind, ""};
        return std::nullopt;
    }
    // A number is refused for a column of no number kind, such as text or a date. An integer
    // column also refuses a point, even in 5.0, and any value outside its width. The canonical
    // form is what gets stored, so +010 becomes 10.
    if (const std::optional<std::string> number = CanonicalNumber(text)) {
        switch (type.number) {
            case TNumberKind::Integer:
                if (number->find('.') != std::string::npos || !FitsInteger(*number, type.width)) return std::nullopt;
                return TFieldDefault{TDefaultKind::Number, *number};
            case TNumberKind::Float:
            case TNumberKind::Currency:
            case TNumberKind::Money:
            case TNumberKind::Numeric:
                return TFieldDefault{TDefaultKind::Number, *number};
            case TNumberKind::None:
                break;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The model.

bool TKeyIndex::Plain() const {
    // A key with no segments counts as plain.
    return std::none_of(segments.begin(), segments.end(), [](const TKeySegment& s) { return s.upper; });
}

std::optional<size_t> TTableKeys::SqliteRowidField() const {
    // Only a single-segment primary key on an AutoInc field can become SQLite's rowid. A compound
    // key, or a key on any other field, gives nullopt.
    if (!primaryKey) return std::nullopt;
    const TKeyIndex& key = indexes[*primaryKey];
    if (key.segments.size() != 1 || !fields[key.segments[0].field].autoInc) return std::nullopt;
    return key.segments[0].field;
}

bool TTableKeys::UsesCiString() const {
    // A table absent from the script never asks for the case-insensitive type, even when its
    // fields are CIString.
    return present && std::any_of(fields.begin(), fields.end(), [](const TKeyField& f) { return f.ciString; });
}

// ---------------------------------------------------------------------------------------------
// Builders.

TTableKeys KeysFromIndexFile(std::string_view table, const std::vector<TSourceField>& fields,
                             const AdtIndexFile& index, std::vector<TLeftOut>& leftOut) {
    // keys.primaryKey is never set for tables keyed from an index file, so SqliteRowidField gives
    // nullopt for them, and they get no foreign keys.
    TTableKeys keys;
    keys.name = std::string(table);
    keys.fields = KeyFieldsOf(fields);
    for (const AdtIndexTag& tag : index.Tags) {
        const std::string tableName(table);
        // A tag with a FOR condition or unknown options is left out before parsing, so its
        // expression is never checked.
        switch (tag.Skip) {
            case TAdtTagSkip::Condition:
                leftOut.push_back({TLeftOutKind::Condition, tableName, tag.Name, "FOR " + tag.Condition});
                continue;
            case TAdtTagSkip::UnknownOptions:
                leftOut.push_back({TLeftOutKind::SpecialKey, tableName, tag.Name, tag.SkipReason});
                continue;
            case TAdtTagSkip::None:
                break;
        }
        // Index expressions name fields as F<n>, so they are resolved by number rather than by
        // name.
        const TParsedKey parsed = ParseKeyExpression(tag.Expression, fields, ResolveFieldNumber);
        if (!parsed.ok) {
            leftOut.push_back({parsed.why, tableName, tag.Name, parsed.detail});
            continue;
        }
        keys.indexes.push_back({tag.Name, "", tag.Unique, tag.Descending, false, parsed.segments});
    }
    return keys;
}

namespace {

// Restrict maps to Restrict, and so does any value outside the three listed above.
TForeignRule RuleOf(TAdtRelationRule rule) {
    switch (rule) {
        case TAdtRelationRule::Cascade:
            return TForeignRule::Cascade;
        case TAdtRelationRule::SetNull:
            return TForeignRule::SetNull;
        case TAdtRelationRule::SetDefault:
            return TForeignRule::SetDefault;
        case TAdtRelationRule::Restrict:
            break;
    }
    return TForeignRule::Restrict;
}

// The position returned is the table's position in both the dictionary and out.tables.
std::optional<size_t> FindTable(const AdtDictionary& dictionary, std::string_view name) {
    for (size_t i = 0; i < dictionary.Tables.size(); ++i) {
        if (AsciiSameText(dictionary.Tables[i].Name, name)) return i;
    }
    return std::nullopt;
}

const AdtDictKey* FindKey(const AdtDictTable& table, std::string_view name) {
    for (const AdtDictKey& k : table.Keys) {
        if (AsciiSameText(k.Name, name)) return &k;
    }
    return nullptr;
}

// The dictionary's fields and keys of one table, given its table file's fields.
void BuildDictionaryTable(const AdtDictTable& t, const std::vector<TSourceField>& fields, const CodePage* page,
                          TTableKeys& keys, std::vector<TLeftOut>& leftOut) {
    // keys.fields follows the table file's fields, not the dictionary's, so field indexes from the
    // key parser point straight into it.
    keys.fields = KeyFieldsOf(fields);
    keys.comment = SourceText(t.Comment, page);
    for (const AdtDictField& f : t.Fields) {
        bool function = false;
        const std::optional<size_t> i = ResolveFieldName(f.Name, fields, function);
        if (!i) continue;  // a field the table file lacks has no column to describe
        TKeyField& field = keys.fields[*i];
        field.comment = SourceText(f.Comment, page);
        // The blank test runs on the raw default before conversion. A field with no default, or a
        // blank one, is not reported.
        if (!f.HasDefault || TrimBlanks(f.Default).empty()) continue;
        const std::string text = SourceText(f.Default, page);
        // An AutoInc field's default is reported and dropped, even when it is a valid number.
        if (field.autoInc) {
            leftOut.push_back({TLeftOutKind::Default, t.Name, f.Name, text + " (an AutoInc field numbers itself)"});
            continue;
        }
        field.defaultValue = TranslateDefault(text, *field.type);
        if (!field.defaultValue) leftOut.push_back({TLeftOutKind::Default, t.Name, f.Name, text});
    }
    for (const AdtDictKey& k : t.Keys) {
        // Dictionary keys name their fields by name, so they use the name resolver.
        const TParsedKey parsed = ParseKeyExpression(k.Expression, fields, ResolveFieldName);
        if (!parsed.ok) {
            leftOut.push_back({parsed.why, t.Name, k.Name, parsed.detail});
            continue;
        }
        TKeyIndex index{k.Name, "", k.Unique, k.Descending, false, parsed.segments};
        // The primary key is matched by name, ASCII case ignored. primaryKey takes indexes.size()
        // before the push below, which is the index's own position; keys that fail to parse are
        // never pushed, so that position stays right. A primary key that uses UPPER becomes only a
        // unique index and is reported.
        if (!t.PrimaryKey.empty() && AsciiSameText(k.Name, t.PrimaryKey)) {
            if (index.Plain()) {
                index.primary = true;
                index.unique = true;
                keys.primaryKey = keys.indexes.size();
            } else {
                index.unique = true;
                leftOut.push_back({TLeftOutKind::PrimaryKey, t.Name, k.Name,
                                   k.Expression + ": a unique index stands for it"});
            }
        }
        keys.indexes.push_back(std::move(index));
    }
}

// The plain fields of a key of the dictionary table, resolved against its table file's fields;
// nullopt with the reason when they cannot be used for a foreign key.
std::optional<std::vector<size_t>> RelationFields(const AdtDictTable& table, std::string_view keyName,
                                                  const std::vector<TSourceField>& fields, std::string& why) {
    // Every failure sets why and returns nullopt. On success the fields keep the key's segment
    // order, which pairs parent and child fields by position.
    const AdtDictKey* key = FindKey(table, keyName);
    if (key == nullptr) {
        why = "the table " + Quoted(table.Name) + " has no key " + Quoted(keyName);
        return std::nullopt;
    }
    const TParsedKey parsed = ParseKeyExpression(key->Expression, fields, ResolveFieldName);
    if (!parsed.ok) {
        why = "the key " + Quoted(keyName) + " is " + Quoted(key->Expression) + ", not fields of the table";
        return std::nullopt;
    }
    std::vector<size_t> out;
    for (const TKeySegment& s : parsed.segments) {
        // One UPPER segment refuses the whole key.
        if (s.upper) {
            why = "the key " + Quoted(keyName) + " is " + Quoted(key->Expression) + ", not plain fields";
            return std::nullopt;
        }
        out.push_back(s.field);
    }
    return out;
}

// Adds the relation to its child table's foreign keys; false with the reason when it cannot be.
bool AddRelation(const AdtDictionary& dictionary, const AdtDictRelation& r,
                 const std::vector<std::optional<std::vector<TSourceField>>>& tableFields, TDatabaseKeys& out,
                 std::string& why) {
    // Both tables must exist in the dictionary and be present in the script. The loop checks the
    // parent first and stops at the first failure, so *parent and *child are only used once both
    // have passed. A present table always has its tableFields entry, because KeysFromDictionary
    // sets present only then.
    const std::optional<size_t> parent = FindTable(dictionary, r.ParentTable);
    const std::optional<size_t> child = FindTable(dictionary, r.ChildTable);
    for (const auto& [index, name] : {std::pair{parent, r.ParentTable}, std::pair{child, r.ChildTable}}) {
        if (!index) {
            why = "the dictionary has no table " + Quoted(name);
            return false;
        }
        if (!out.tables[*index].present) {
            why = "the table " + Quoted(name) + " is not in the script";
            return false;
        }
    }
    const std::optional<std::vector<size_t>> parentFields =
        RelationFields(dictionary.Tables[*parent], r.ParentKey, *tableFields[*parent], why);
    if (!parentFields) return false;
    const std::optional<std::vector<size_t>> childFields =
        RelationFields(dictionary.Tables[*child], r.ChildKey, *tableFields[*child], why);
    if (!childFields) return false;
    // The i-th child field refers to the i-th parent field. So the two keys need the same number
    // of fields, and each pair must agree on CIString.
    if (parentFields->size() != childFields->size()) {
        why = "the keys " + Quoted(r.ChildKey) + " and " + Quoted(r.ParentKey) + " have different numbers of fields";
        return false;
    }
    TTableKeys& parentKeys = out.tables[*parent];
    TTableKeys& childKeys = out.tables[*child];
    for (size_t i = 0; i < parentFields->size(); ++i) {
        const TKeyField& p = parentKeys.fields[(*parentFields)[i]];
        const TKeyField& c = childKeys.fields[(*childFields)[i]];
        if (p.ciString != c.ciString) {
            why = "the fields " + Quoted(c.name) + " and " + Quoted(p.name) + " differ in letter case rules";
            return false;
        }
    }
    // The parent's key must be unique over exactly these fields, as a database needs it to be.
    std::vector<size_t> wanted = *parentFields;
    // Sorting compares the sets of fields regardless of order: a parent key ID;CODE on fields 0
    // and 3 matches a unique plain index CODE;ID. Among matching indexes the primary one is
    // preferred. target only serves to show that a match exists.
    std::sort(wanted.begin(), wanted.end());
    const TKeyIndex* target = nullptr;
    for (const TKeyIndex& index : parentKeys.indexes) {
        if (!index.unique || !index.Plain()) continue;
        std::vector<size_t> have;
        for (const TKeySegment& s : index.segments) have.push_back(s.field);
        std::sort(have.begin(), have.end());
        if (have == wanted && (target == nullptr || index.primary)) target = &index;
    }
    if (target == nullptr) {
        why = "the key " + Quoted(r.ParentKey) + " of " + Quoted(r.ParentTable) + " is not unique";
        return false;
    }
    // The foreign key records the child fields, the parent's position in out.tables, and the
    // parent fields in the parent key's order.
    childKeys.foreignKeys.push_back(
        {r.Name, "", *childFields, *parent, *parentFields, RuleOf(r.UpdateRule), RuleOf(r.DeleteRule)});
    return true;
}

// The reader's warnings of objects it left out, each under the kind it belongs to.
void CarryDictionaryWarnings(const std::vector<std::string>& warnings, std::vector<TLeftOut>& leftOut) {
    for (const std::string& w : warnings) {
        // A warning's kind is read from its wording, so these phrases must match the dictionary
        // reader's messages. A left-out warning that matches none of them is an Object.
        if (w.find("left out") == std::string::npos) continue;  // memos read empty and the like
        TLeftOut l;
        l.kind = TLeftOutKind::Object;
        if (w.find("has the condition") != std::string::npos) {
            l.kind = TLeftOutKind::Condition;
        } else if (w.find("full-text key") != std::string::npos || w.find("custom or user-defined") != std::string::npos ||
                   w.find("this reader does not know") != std::string::npos) {
            l.kind = TLeftOutKind::SpecialKey;
        } else if (w.starts_with("Relation ")) {
            l.kind = TLeftOutKind::Relation;
        }
        // The object is the text between the first two double quotes. A warning without both
        // quotes leaves object unset, and table is left unset for every carried warning.
        const size_t open = w.find('"');
        const size_t close = open == std::string::npos ? open : w.find('"', open + 1);
        if (close != std::string::npos) l.object = w.substr(open + 1, close - open - 1);
        l.detail = w;
        leftOut.push_back(std::move(l));
    }
}

}  // namespace

TDatabaseKeys KeysFromDictionary(const AdtDictionary& dictionary,
                                 const std::vector<std::optional<std::vector<TSourceField>>>& tableFields,
                                 const CodePage* page) {
    TDatabaseKeys out;
    // The reader's warnings come first in leftOut, before anything the tables and relations add.
    CarryDictionaryWarnings(dictionary.Warnings, out.leftOut);
    // out.tables has one entry per dictionary table, even for tables with no tableFields entry.
    // Those entries keep only their name, with present false.
    out.tables.resize(dictionary.Tables.size());
    for (size_t i = 0; i < dictionary.Tables.size(); ++i) {
        TTableKeys& keys = out.tables[i];
        keys.name = dictionary.Tables[i].Name;
        keys.present = i < tableFields.size() && tableFields[i].has_value();
        if (keys.present) BuildDictionaryTable(dictionary.Tables[i], *tableFields[i], page, keys, out.leftOut);
    }
    // Relations are added only once every table is built, because AddRelation needs both tables'
    // fields and indexes. A refused relation is reported under its child table.
    for (const AdtDictRelation& r : dictionary.Relations) {
        std::string why;
        if (!AddRelation(dictionary, r, tableFields, out, why)) {
            out.leftOut.push_back({TLeftOutKind::Relation, r.ChildTable, r.Name, why});
        }
    }
    return out;
}

void AddDialectLeftOut(const TTableKeys& keys, TOutputFormat format, std::vector<TLeftOut>& leftOut) {
    // Only SQLite gets these entries: every AutoInc field other than the rowid primary key is
    // reported. When there is no rowid field, rowid != i holds for every field, so every AutoInc
    // field is reported.
    if (format != TOutputFormat::Sqlite || !keys.present) return;
    const std::optional<size_t> rowid = keys.SqliteRowidField();
    for (size_t i = 0; i < keys.fields.size(); ++i) {
        if (keys.fields[i].autoInc && rowid != i) {
            leftOut.push_back({TLeftOutKind::Identity, keys.name, keys.fields[i].name,
                               "an AutoInc field that is not the whole primary key"});
        }
    }
}

namespace {

// What a message calls the objects of each kind (TLeftOutKind order).
constexpr std::array<std::string_view, kLeftOutKinds> kLeftOutHeadings{
    "keys with expressions other than fields and UPPER(field)",
    "keys on fields the table lacks or on memo or binary fields",
    "keys with a FOR condition",
    "full-text, custom and user-defined keys",
    "primary keys not on plain fields (unique indexes stand for them)",
    "defaults that are expressions or do not suit their columns",
    "relations",
    "AutoInc numbering of fields that are not the whole primary key",
    "other objects of the data dictionary",
};

}  // namespace

std::vector<std::string> LeftOutMessages(const std::vector<TLeftOut>& leftOut) {
    std::vector<std::string> messages;
    // Produces one message per kind that has entries, in TLeftOutKind order, which must also be
    // the order of kLeftOutHeadings. Entries keep their order in leftOut. Example: two Default
    // entries give Left out, 2 defaults that are expressions or do not suit their columns: "T"."A"
    // (NOW()+1); "T"."B" (x).
    for (size_t kind = 0; kind < kLeftOutKinds; ++kind) {
        std::string list;
        size_t count = 0;
        for (const TLeftOut& l : leftOut) {
            if (static_cast<size_t>(l.kind) != kind) continue;
            list.append(count++ == 0 ? "" : "; ");
            // An entry without a table, such as a carried warning, is written as its object alone.
            if (!l.table.empty()) list.append(Quoted(l.table)).append(".");
            list.append(Quoted(l.object));
            if (!l.detail.empty()) list.append(" (").append(l.detail).append(")");
        }
        if (count == 0) continue;
        messages.push_back("Left out, " + std::to_string(count) + " " + std::string(kLeftOutHeadings[kind]) + ": " +
                           list + ".");
    }
    return messages;
}

// ---------------------------------------------------------------------------------------------
// Names.

std::string TSchemaNames::Key(std::string_view name) const {
    // SQLite compares names without ASCII letter case, so its keys are lowercased; other formats
    // keep names exact.
    return format_ == TOutputFormat::Sqlite ? AsciiLowerCase(name) : std::string(name);
}

std::string TSchemaNames::Fit(std::string_view name, size_t room) const {
    // Only PostgreSQL names are cut, by Utf8Prefix, to room bytes; other formats keep the whole
    // name.
    return std::string(format_ == TOutputFormat::PostgreSql ? Utf8Prefix(name, room) : name);
}

bool TSchemaNames::Taken(std::string_view name) const {
    // SQLite keeps names starting with "sqlite_" for its own objects.
    if (format_ == TOutputFormat::Sqlite && name.size() >= 7 && AsciiSameText(name.substr(0, 7), "sqlite_")) return true;
    return taken_.contains(Key(name));
}

void TSchemaNames::Reserve(std::string_view name) { taken_.insert(Key(name)); }

std::string TSchemaNames::Claim(std::string_view preferred, std::string_view table) {
    // An empty name becomes key, and control bytes and DEL become '_'.
    std::string clean(preferred.empty() ? std::string_view("key") : preferred);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    }
    // Names are tried in this order: the name itself, then table_name, then table_name_2,
    // table_name_3 and so on. Example: if PK is taken in table Orders, the result is Orders_PK, or
    // Orders_PK_2 when that is taken too. The suffix's length is taken from the room before
    // fitting, so the 63-byte cut never removes the suffix.
    std::string name = Fit(clean, kPostgresNameBytes);
    const std::string longer = std::string(table) + "_" + clean;
    if (Taken(name)) name = Fit(longer, kPostgresNameBytes);
    for (int n = 2; Taken(name); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        name = Fit(longer, kPostgresNameBytes - suffix.size()) + suffix;
    }
    // Reserving the chosen name keeps every later Claim on the same TSchemaNames from getting it
    // again.
    Reserve(name);
    return name;
}

void NameKeys(TTableKeys& keys, std::string_view table, TSchemaNames& names, const CodePage* page) {
    // Indexes are named before foreign keys, so an index gets a contested name first. Names are
    // unique against everything already reserved in names, including the names of earlier calls
    // that used it.
    for (TKeyIndex& index : keys.indexes) index.sqlName = names.Claim(SourceText(index.name, page), table);
    for (TForeignKey& fk : keys.foreignKeys) fk.sqlName = names.Claim(SourceText(fk.name, page), table);
}

}  // namespace qz
