// Fuzz target: a data dictionary (.add) and, when the input holds one, its memo file (.am), of
// arbitrary bytes, in the table target's input layout (FuzzInput.h; the flags byte is not used),
// read by the dictionary reader. Reading may end only with the reader's own refusal
// (EQziDictionaryException); any other exception is a finding. What it reads must keep the
// reader's promises: every table an .adt path, its fields in position order from 1, every key
// an expression and no option of a key the reader leaves out, every relation between tables
// and keys it reports, with rules 1..4, and a primary key that is one of the table's keys.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "adt/AdtDictionary.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

using qz::fuzz::Finding;

const qz::AdtDictTable* TableNamed(const qz::AdtDictionary& d, const std::string& name) {
    for (const qz::AdtDictTable& t : d.Tables) {
        if (t.Name == name) return &t;
    }
    return nullptr;
}

bool HasKey(const qz::AdtDictTable& t, const std::string& name) {
    for (const qz::AdtDictKey& k : t.Keys) {
        if (k.Name == name) return true;
    }
    return false;
}

bool IsRule(qz::TAdtRelationRule r) {
    const auto v = static_cast<uint8_t>(r);
    return v >= 1 && v <= 4;
}

void Check(const qz::AdtDictionary& d) {
    constexpr uint32_t kLeftOut = qz::kAdtKeyCustom | qz::kAdtKeyUserDefined | qz::kAdtKeyFullText;
    for (const qz::AdtDictTable& t : d.Tables) {
        if (t.Path.size() < 4 || t.Path.find('\\') != std::string::npos) Finding("table path", t.Path);
        int32_t last = 0;
        for (const qz::AdtDictField& f : t.Fields) {
            if (f.Position < 1 || f.Position < last) Finding("field position", f.Name);
            last = f.Position;
        }
        for (const qz::AdtDictKey& k : t.Keys) {
            if (k.Expression.empty()) Finding("key expression", k.Name);
            if (k.Options & kLeftOut) Finding("key options", k.Name);
            if (k.Unique != ((k.Options & qz::kAdtKeyUnique) != 0)) Finding("unique flag", k.Name);
        }
        if (!t.PrimaryKey.empty() && !HasKey(t, t.PrimaryKey)) Finding("primary key", t.PrimaryKey);
    }
    for (const qz::AdtDictRelation& r : d.Relations) {
        const qz::AdtDictTable* parent = TableNamed(d, r.ParentTable);
        const qz::AdtDictTable* child = TableNamed(d, r.ChildTable);
        if (parent == nullptr || child == nullptr) Finding("relation table", r.Name);
        if (!HasKey(*parent, r.ParentKey) || !HasKey(*child, r.ChildKey)) Finding("relation key", r.Name);
        if (!IsRule(r.UpdateRule) || !IsRule(r.DeleteRule)) Finding("relation rule", r.Name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qz::fuzz::MakeScratchFolder("dictionary", "d.am");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::fuzz::TableInput in;
    if (!qz::fuzz::SplitTableInput(std::string_view(reinterpret_cast<const char*>(data), size), in)) return 0;
    qz::fuzz::WriteScratchMemo(in);
    qz::TMemoryStream stream(std::vector<unsigned char>(in.table.begin(), in.table.end()));
    try {
        Check(qz::ReadAdtDictionary(stream, "fuzz.add", qz::fuzz::ScratchMemoPath()));
    } catch (const qz::EQziDictionaryException&) {
        // the reader's own refusal
    } catch (const std::exception& e) {
        Finding("unexpected error", e.what());
    }
    return 0;
}
