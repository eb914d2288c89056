#include "adt/AdtDictionary.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "adt/ByteReader.h"
#include "adt/QzADT.h"
#include "platform/Text.h"

namespace qz {

namespace msg {
std::string DictionaryDamaged(const std::string& name, const std::string& detail) {
    return "The data dictionary \"" + name + "\" is damaged: " + detail + ".";
}
std::string DictionaryNotUnderstood(const std::string& name, const std::string& detail) {
    return "The file \"" + name + "\" is not a data dictionary this reader understands: " + detail + ".";
}
std::string DictionaryUnreadable(const std::string& name, const std::string& detail) {
    return "The data dictionary \"" + name + "\" is unreadable (possibly encrypted): " + detail + ".";
}
}  // namespace msg

namespace {

constexpr std::string_view kSignature{"ADS Data Dictionary\0", 20};
constexpr int32_t kNotSet = INT32_MIN;
constexpr size_t kMemoReferenceSize = 9;
// Record byte 0 of a record stored encrypted has this bit set; records in clear begin with 04.
constexpr uint8_t kRecordEncrypted = 0x02;

// The nine fields: name, type code, exact length (0: any).
struct FieldRule {
    const char* name;
    uint16_t type;
    uint16_t length;
};
enum Column { cId, cParent, cType, cName, cProperty, cMoreProperty, cInfo1, cInfo2, cComment, cCount };
constexpr std::array<FieldRule, cCount> kFields{{
    {"Object ID", aftAutoInc, 4},
    {"Parent ID", aftInteger, 4},
    {"Object Type", aftString, 0},
    {"Object Name", aftString, 0},
    {"Property", aftRaw, 0},
    {"More Property", aftBinary, kMemoReferenceSize},
    {"Info1", aftInteger, 4},
    {"Info2", aftInteger, 4},
    {"Comment", aftMemo, kMemoReferenceSize},
}};

std::string Num(int64_t v) { return std::to_string(v); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Text of a Character field: up to the first NUL, trailing spaces cut.
std::string FieldText(const ByteReader& bytes) {
    std::string scratch;
    std::string_view text = bytes.Text(scratch);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A path as stored (".\sub\x.adt") with '/' separators and without the leading "./".
std::string RelativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.size() > 2 && path.compare(0, 2, "./") == 0) path.erase(0, 2);
    return path;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && AsciiSameText(std::string_view(text).substr(text.size() - end.size()), end);
}

// One property list: entry n is absent when not set.
class Properties {
public:
    // False when an entry runs past the end of the bytes; `fault` then says which.
    bool Parse(const ByteReader& bytes, std::string& fault) {
        size_t pos = 0;
        while (bytes.size() - pos >= 2) {
            const uint16_t length = bytes.u16le(pos);
            pos += 2;
            if (length == 0xFFFF) {
                entries_.emplace_back(std::nullopt);
                continue;
            }
            if (length > bytes.size() - pos) {
                fault = "entry " + Num(static_cast<int64_t>(entries_.size())) + " of " + Num(length) +
                        " bytes runs past the end of the property list";
                return false;
            }
            std::string scratch;
            entries_.emplace_back(std::string(bytes.Slice(static_cast<int64_t>(pos), length).Text(scratch)));
            pos += length;
        }
        return true;
    }
    bool Has(size_t n) const { return n < entries_.size() && entries_[n].has_value(); }
    // Entry n as text: up to its NUL.
    std::string Text(size_t n) const {
        if (!Has(n)) return {};
        const std::string& e = *entries_[n];
        return e.substr(0, e.find('\0'));
    }
    // Entry n as an unsigned integer of its own width (1, 2 or 4 bytes); nullopt when it is not
    // set or of another width.
    std::optional<uint32_t> Int(size_t n) const {
        if (!Has(n)) return std::nullopt;
        const std::string& e = *entries_[n];
        if (e.size() != 1 && e.size() != 2 && e.size() != 4) return std::nullopt;
        const ByteReader r(std::as_bytes(std::span(e.data(), e.size())));
        return e.size() == 1 ? r.u8(0) : e.size() == 2 ? r.u16le(0) : r.u32le(0);
    }
    const std::string& Raw(size_t n) const { return *entries_[n]; }

private:
    std::vector<std::optional<std::string>> entries_;
};

struct Object {
    int64_t record = 0;
    int32_t id = 0;
    int32_t parent = 0;
    std::string type;
    std::string name;
    Properties properties;
    int32_t info1 = kNotSet;
    int32_t info2 = kNotSet;
    std::string comment;
};

class DictionaryRead {
public:
    DictionaryRead(TStream& stream, const std::string& name, const std::string& memoPath)
        : stream_(stream), name_(name), memoPath_(memoPath) {}

    AdtDictionary Run() {
        CheckSignature();
        Load();
        FindFields();
        ReadObjects();
        AdtDictionary out;
        BuildTables(out);
        BuildRelations(out);
        out.Warnings = std::move(warnings_);
        return out;
    }

private:
    [[noreturn]] void Damaged(const std::string& detail) {
        throw EQziDictionaryException(msg::DictionaryDamaged(name_, detail));
    }
    [[noreturn]] void NotUnderstood(const std::string& detail) {
        throw EQziDictionaryException(msg::DictionaryNotUnderstood(name_, detail));
    }
    [[noreturn]] void Unreadable(const std::string& detail) {
        throw EQziDictionaryException(msg::DictionaryUnreadable(name_, detail));
    }
    void Warn(const std::string& text) { warnings_.push_back(text); }
    static std::string Describe(const Object& o) { return o.type + " " + Num(o.id) + " " + Quoted(o.name); }
    void Skip(const Object& o, const std::string& reason) { Warn(Describe(o) + " is left out: " + reason + "."); }

    void CheckSignature() {
        std::array<char, kSignature.size()> head{};
        const int64_t got = stream_.ReadAt(0, head.data(), static_cast<int64_t>(head.size()));
        if (got != static_cast<int64_t>(head.size()) || std::string_view(head.data(), head.size()) != kSignature)
            NotUnderstood("it does not begin with the signature \"ADS Data Dictionary\"");
    }

    void Load() {
        reader_.FileName = name_;
        reader_.MemoFileName = memoPath_.empty() || !FileExists(memoPath_) ? std::string() : memoPath_;
        reader_.LoadRowStatuses = {rsNormal};
        reader_.OnHeaderFault = [this](const std::string& fault) { Damaged(fault); };
        stream_.Seek(0, SeekOrigin::Begin);
        try {
            reader_.LoadFromStream(stream_);
        } catch (const EQziDictionaryException&) {
            throw;
        } catch (const EQziCryptException&) {
            Unreadable("its header carries a password");
        } catch (const EQziFileException& e) {
            Damaged(e.Message());
        }
    }

    void FindFields() {
        for (size_t f = 0; f < kFields.size(); ++f) {
            const FieldRule& rule = kFields[f];
            int32_t found = -1;
            for (int32_t i = 0; i < reader_.FieldCount() && found < 0; ++i) {
                if (AsciiSameText(reader_.FieldName(i), rule.name)) found = i;
            }
            if (found < 0) NotUnderstood("it has no field " + Quoted(rule.name));
            FieldDescriptor d;
            reader_.GetFieldDescriptor(found, d);
            if (reader_.FieldType(found) != rule.type || (rule.length != 0 && d.FieldLength() != rule.length) ||
                d.FieldLength() == 0)
                NotUnderstood("the field " + Quoted(rule.name) + " is of type " + Num(reader_.FieldType(found)) +
                              " and length " + Num(d.FieldLength()));
            columns_[f] = found;
        }
    }

    ByteReader Bytes(Column c) const { return reader_.FieldBytes(columns_[c]); }

    // The memo a reference field of the current record points at; empty (with a warning) when
    // it cannot be read whole.
    std::string Memo(Column c, const std::string& what, const std::string& owner) {
        const ByteReader ref = Bytes(c);
        const uint32_t block = ref.u32le(0);
        const uint32_t length = ref.u32le(4);
        if (block == 0 && length == 0) return {};
        AdtMemoFile& memo = reader_.MemoFile();
        const int64_t missing = memo.MissingCount();
        const int64_t cut = memo.CutCount();
        std::string out;
        memo.Read(block, length, out);
        if (memo.MissingCount() != missing) {
            Warn("The " + what + " of " + owner + " is read as empty: the dictionary has no memo file.");
            return {};
        }
        if (memo.CutCount() != cut) {
            Warn("The " + what + " of " + owner + " is read as empty: its " + Num(length) + " bytes at block " +
                 Num(block) + " lie outside the memo file.");
            return {};
        }
        return out;
    }

    void ReadObjects() {
        std::unordered_map<int32_t, int64_t> seen;
        std::map<std::string, int64_t> unknownTypes;
        for (int64_t n = 0; n < reader_.RecordCount(); ++n) {
            if (!reader_.RecordInFile(n)) {
                Damaged("record " + Num(n) + " of " + Num(reader_.RecordCount()) + " lies beyond the end of the file");
            }
            if (reader_.LoadRecord(n) != TAdtRecordState::Delivered) continue;
            if (reader_.RecordFlags() & kRecordEncrypted) Unreadable("record " + Num(n) + " is stored encrypted");
            Object o;
            o.record = n;
            o.id = Bytes(cId).i32le(0);
            o.parent = Bytes(cParent).i32le(0);
            std::string scratch;
            const ByteReader typeBytes = Bytes(cType);
            o.type = FieldText(typeBytes);
            if (!Printable(o.type) || o.type.empty()) {
                Unreadable("the object type of record " + Num(n) + " is not text");
            }
            o.name = FieldText(Bytes(cName));
            o.info1 = Bytes(cInfo1).i32le(0);
            o.info2 = Bytes(cInfo2).i32le(0);
            const auto [at, fresh] = seen.emplace(o.id, n);
            if (!fresh) {
                Damaged("records " + Num(at->second) + " and " + Num(n) + " both hold the object id " + Num(o.id));
            }
            if (!IsKnownType(o.type)) {
                ++unknownTypes[o.type];
                continue;
            }
            if (!IsSchemaType(o.type)) continue;
            const std::string owner = Describe(o);
            std::string list(Bytes(cProperty).Text(scratch));
            list += Memo(cMoreProperty, "rest of the property list", owner);
            o.comment = Memo(cComment, "comment", owner);
            std::string fault;
            const ByteReader listBytes(std::as_bytes(std::span(list.data(), list.size())));
            if (!o.properties.Parse(listBytes, fault)) {
                Skip(o, "its property list does not read (" + fault + ")");
                continue;
            }
            byId_[o.id] = objects_.size();
            objects_.push_back(std::move(o));
        }
        for (const auto& [type, count] : unknownTypes) {
            Warn(Num(count) + (count == 1 ? " object" : " objects") + " of the unknown type " + Quoted(type) +
                 " are left out.");
        }
    }

    static bool IsSchemaType(const std::string& type) {
        return type == "Table" || type == "Field" || type == "Index" || type == "Key" || type == "Relation";
    }
    static bool IsKnownType(const std::string& type) {
        static constexpr std::array<std::string_view, 7> kOthers{"Database",   "User",     "Group",  "Permission",
                                                                 "StoredProc", "Function", "Trigger"};
        return IsSchemaType(type) || std::find(kOthers.begin(), kOthers.end(), type) != kOthers.end();
    }

    const Object* Find(int32_t id, const char* type) const {
        const auto it = byId_.find(id);
        if (it == byId_.end() || objects_[it->second].type != type) return nullptr;
        return &objects_[it->second];
    }

    void BuildTables(AdtDictionary& out) {
        for (const Object& o : objects_) {
            if (o.type != "Table") continue;
            const std::string path = o.properties.Text(0);
            if (!EndsWithNoCase(path, ".adt")) {
                Skip(o, "its file " + Quoted(path) + " is not an .adt table");
                continue;
            }
            const auto same = std::find_if(out.Tables.begin(), out.Tables.end(),
                                           [&o](const AdtDictTable& t) { return AsciiSameText(t.Name, o.name); });
            if (same != out.Tables.end()) {
                Skip(o, "the table " + Num(same->Id) + " has the same name");
                continue;
            }
            tableIndex_[o.id] = out.Tables.size();
            AdtDictTable t;
            t.Id = o.id;
            t.Name = o.name;
            t.Path = RelativePath(path);
            t.Comment = o.comment;
            out.Tables.push_back(std::move(t));
        }
        for (const Object& o : objects_) {
            if (o.type == "Field") AddField(o, out);
            if (o.type == "Key") AddKey(o, out);
        }
        for (AdtDictTable& t : out.Tables) {
            std::stable_sort(t.Fields.begin(), t.Fields.end(),
                             [](const AdtDictField& a, const AdtDictField& b) { return a.Position < b.Position; });
            for (size_t i = 1; i < t.Fields.size(); ++i) {
                if (t.Fields[i].Position == t.Fields[i - 1].Position)
                    Warn("The fields " + Quoted(t.Fields[i - 1].Name) + " and " + Quoted(t.Fields[i].Name) +
                         " of the table " + Quoted(t.Name) + " share the position " + Num(t.Fields[i].Position) + ".");
            }
            const Object& table = objects_[byId_.at(t.Id)];
            if (table.info1 == 0 || table.info1 == kNotSet) continue;
            const AdtDictKey* key = KeyOf(t, table.info1);
            if (key == nullptr) {
                Warn("The primary key " + Num(table.info1) + " of the table " + Quoted(t.Name) +
                     " is not one of its keys; the table is read without a primary key.");
            } else {
                t.PrimaryKey = key->Name;
            }
        }
    }

    static const AdtDictKey* KeyOf(const AdtDictTable& t, int32_t id) {
        for (const AdtDictKey& k : t.Keys) {
            if (k.Id == id) return &k;
        }
        return nullptr;
    }

    AdtDictTable* Owner(const Object& o, AdtDictionary& out) {
        const auto it = tableIndex_.find(o.parent);
        if (it == tableIndex_.end()) {
            Skip(o, "its table " + Num(o.parent) + " is not a table of the dictionary");
            return nullptr;
        }
        return &out.Tables[it->second];
    }

    void AddField(const Object& o, AdtDictionary& out) {
        AdtDictTable* t = Owner(o, out);
        if (t == nullptr) return;
        if (o.info1 < 1) {
            Skip(o, "its position " + (o.info1 == kNotSet ? std::string("is not set") : "is " + Num(o.info1)));
            return;
        }
        AdtDictField f;
        f.Id = o.id;
        f.Name = o.name;
        f.Position = o.info1;
        f.HasDefault = o.properties.Has(0);
        f.Default = o.properties.Text(0);
        if (o.properties.Has(5) && o.properties.Raw(5).size() == 6) {
            const std::string& raw = o.properties.Raw(5);
            const ByteReader r(std::as_bytes(std::span(raw.data(), raw.size())));
            f.HasType = true;
            f.Type = r.u16le(0);
            f.Length = r.u16le(2);
            f.Decimals = r.u16le(4);
        }
        f.Comment = o.comment;
        t->Fields.push_back(std::move(f));
    }

    void AddKey(const Object& o, AdtDictionary& out) {
        AdtDictTable* t = Owner(o, out);
        if (t == nullptr) return;
        const std::string expression = o.properties.Text(0);
        if (expression.empty()) {
            Skip(o, "it has no key expression");
            return;
        }
        if (o.properties.Has(1)) {
            Skip(o, "it has the condition " + Quoted(o.properties.Text(1)));
            return;
        }
        const std::optional<uint32_t> options = o.properties.Int(2);
        if (!options) {
            Skip(o, "its options are not given");
            return;
        }
        if (*options & kAdtKeyFullText) {
            Skip(o, "it is a full-text key");
            return;
        }
        if (*options & (kAdtKeyCustom | kAdtKeyUserDefined)) {
            Skip(o, "it is a custom or user-defined key (options " + Num(*options) + ")");
            return;
        }
        if (*options & ~uint32_t{0x3F}) {
            Skip(o, "its options " + Num(*options) + " have bits this reader does not know");
            return;
        }
        const auto same = std::find_if(t->Keys.begin(), t->Keys.end(),
                                       [&o](const AdtDictKey& k) { return AsciiSameText(k.Name, o.name); });
        if (same != t->Keys.end()) {
            Skip(o, "the key " + Num(same->Id) + " of its table has the same name");
            return;
        }
        AdtDictKey k;
        k.Id = o.id;
        k.Name = o.name;
        k.Expression = expression;
        k.Options = *options;
        k.Unique = (*options & kAdtKeyUnique) != 0;
        k.Descending = (*options & kAdtKeyDescending) != 0;
        k.KeyLength = static_cast<uint16_t>(o.properties.Int(3).value_or(0));
        k.KeyType = static_cast<uint16_t>(o.properties.Int(4).value_or(0));
        const Object* index = Find(o.info1, "Index");
        if (index != nullptr && index->parent == o.parent) {
            k.IndexFile = RelativePath(index->properties.Text(0));
            k.IndexPageSize = index->properties.Int(2).value_or(0);
        } else {
            Warn("The key " + Quoted(o.name) + " of the table " + Quoted(t->Name) + " names the index " +
                 Num(o.info1) + ", which is not an index of its table; its index file is not known.");
        }
        k.Comment = o.comment;
        t->Keys.push_back(std::move(k));
    }

    // The table of a relation's entry: nullopt (with the reason) when it is not a table read.
    const AdtDictTable* RelationTable(const Object& o, size_t entry, const AdtDictionary& out, std::string& fault) {
        const std::optional<uint32_t> id = o.properties.Int(entry);
        if (!id) {
            fault = "entry " + Num(static_cast<int64_t>(entry)) + " is not a table id";
            return nullptr;
        }
        const auto it = tableIndex_.find(static_cast<int32_t>(*id));
        if (it == tableIndex_.end()) {
            fault = "the table " + Num(*id) + " is not a table of the dictionary";
            return nullptr;
        }
        return &out.Tables[it->second];
    }
    const AdtDictKey* RelationKey(const Object& o, size_t entry, const AdtDictTable& t, std::string& fault) {
        const std::optional<uint32_t> id = o.properties.Int(entry);
        const AdtDictKey* key = id ? KeyOf(t, static_cast<int32_t>(*id)) : nullptr;
        if (key == nullptr) {
            fault = "the key " + (id ? Num(*id) : std::string("(not given)")) + " is not a key of the table " +
                    Quoted(t.Name);
        }
        return key;
    }

    void BuildRelations(AdtDictionary& out) {
        for (const Object& o : objects_) {
            if (o.type != "Relation") continue;
            std::string fault;
            const AdtDictTable* parent = RelationTable(o, 0, out, fault);
            const AdtDictKey* parentKey = parent ? RelationKey(o, 1, *parent, fault) : nullptr;
            const AdtDictTable* child = parentKey ? RelationTable(o, 2, out, fault) : nullptr;
            const AdtDictKey* childKey = child ? RelationKey(o, 3, *child, fault) : nullptr;
            if (childKey == nullptr) {
                Skip(o, fault);
                continue;
            }
            const std::optional<uint32_t> update = o.properties.Int(4);
            const std::optional<uint32_t> remove = o.properties.Int(5);
            if (!update || *update < 1 || *update > 4 || !remove || *remove < 1 || *remove > 4) {
                Skip(o, "its rules (update " + (update ? Num(*update) : std::string("not given")) + ", delete " +
                            (remove ? Num(*remove) : std::string("not given")) + ") are not rules this reader knows");
                continue;
            }
            AdtDictRelation r;
            r.Id = o.id;
            r.Name = o.name;
            r.ParentTable = parent->Name;
            r.ParentKey = parentKey->Name;
            r.ChildTable = child->Name;
            r.ChildKey = childKey->Name;
            r.UpdateRule = static_cast<TAdtRelationRule>(*update);
            r.DeleteRule = static_cast<TAdtRelationRule>(*remove);
            r.Comment = o.comment;
            out.Relations.push_back(std::move(r));
        }
    }

    TStream& stream_;
    const std::string& name_;
    const std::string& memoPath_;
    TADT reader_;
    std::array<int32_t, cCount> columns_{};
    std::vector<Object> objects_;
    std::unordered_map<int32_t, size_t> byId_;
    std::unordered_map<int32_t, size_t> tableIndex_;
    std::vector<std::string> warnings_;
};

}  // namespace

AdtDictionary ReadAdtDictionary(TStream& stream, const std::string& name, const std::string& memoPath) {
    return DictionaryRead(stream, name, memoPath).Run();
}

std::string DictionaryMemoFileName(const std::string& dictionaryFileName) {
    return ChangeFileExt(dictionaryFileName, ".am");
}

AdtDictionary ReadAdtDictionaryFile(const std::string& path) {
    const std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(path);
    return ReadAdtDictionary(*stream, path, DictionaryMemoFileName(path));
}

}  // namespace qz
