// Fuzz target: an index file (.adi) of arbitrary bytes, its tags read by the index reader.
// Reading may end only with the reader's own refusal (EQziIndexException); any other exception
// is a finding. What it reads must keep the reader's promises: every tag a printable name and
// expression, a key length of 1 to 240, distinct header pages inside the file, a reason given
// exactly for the tags to skip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "adt/AdtIndex.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool Printable(const std::string& text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

void Check(const qz::AdtIndexFile& file, uint64_t pages) {
    std::set<uint32_t> headers;
    for (const qz::AdtIndexTag& tag : file.Tags) {
        if (tag.Name.empty() || !Printable(tag.Name) || tag.Name.back() == ' ') Finding("tag name", tag.Name);
        if (tag.Expression.empty() || !Printable(tag.Expression)) Finding("expression", tag.Expression);
        if (!Printable(tag.Condition)) Finding("condition", tag.Condition);
        if (tag.KeyLength < 1 || tag.KeyLength > qz::kMaxIndexKeyLength) Finding("key length", tag.Name);
        if (tag.HeaderPage + uint64_t{1} >= pages || tag.RootPage >= pages) Finding("page outside the file", tag.Name);
        if (!headers.insert(tag.HeaderPage).second) Finding("header page shared", tag.Name);
        if ((tag.Skip == qz::TAdtTagSkip::None) != tag.SkipReason.empty()) Finding("skip reason", tag.Name);
        if (!tag.Condition.empty() && tag.Skip != qz::TAdtTagSkip::Condition) Finding("condition not skipped", tag.Name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::TMemoryStream stream(std::vector<unsigned char>(data, data + size));
    try {
        const qz::AdtIndexFile file = qz::ReadAdtIndex(stream, "fuzz.adi");
        Check(file, size / qz::kIndexPageSize);
    } catch (const qz::EQziIndexException&) {
        // the reader's own refusal
    } catch (const std::exception& e) {
        Finding("unexpected error", e.what());
    }
    return 0;
}
