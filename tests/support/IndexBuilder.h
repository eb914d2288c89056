// Test-only writer of Advantage compound index files (.adi) from tag definitions.
//
// The file is laid out as the database engine lays it out: page 0 the file header, page 1 its
// (empty) expression page, page 2 the tag directory, then for each tag in the order given its
// header, its expression page and the root leaf of its key tree. Directory entries are sorted by
// name and compressed by the engine's rule (shared prefix and trailing spaces cut), with the
// engine's masks. A key tree is one root leaf holding the tag's keys (none by default).
//
//   IndexImage image = BuildIndex({{"BYNAME", "UPPER(F2)", 20}, {"ID", "F1", 8, /*unique=*/true}});
//   image.Save("/tmp/t.adi");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TableBuilder.h"

namespace qz::tablebuilder {

// One key of a key tree: its bytes (shorter ones are filled up with the tag's pad byte) and the
// record number that goes with it.
struct IndexKey {
    std::string bytes;
    uint32_t record = 0;
};

struct TagSpec {
    std::string name;
    std::string expression;
    uint16_t keyLength = 0;
    bool unique = false;
    bool descending = false;
    std::string condition{};             // the FOR condition; empty: none
    uint8_t pad = 0x20;                  // 0x20 when every segment is character data, else 0
    std::optional<uint8_t> options{};    // written instead of 0x60 (+ 0x01 when unique)
    std::vector<IndexKey> keys{};        // the key tree's root leaf, sorted by the writer
};

struct IndexOptions {
    // 0: the tag directory is one root leaf. n > 0: leaves of at most n entries each under one
    // interior root (at most three leaves), the root at page 2 and the leaves right after it.
    size_t directoryLeafEntries = 0;
    // File bytes written last.
    std::vector<Patch> patches{};
};

struct IndexImage {
    std::string bytes;
    std::vector<uint32_t> directoryLeaves;  // pages of the directory's leaves, in key order
    std::vector<uint32_t> tagHeaders;       // page of each tag's header, in the order given
    void Save(const std::string& path) const;
};

// Throws std::invalid_argument when the tags do not fit the pages this writer makes.
IndexImage BuildIndex(const std::vector<TagSpec>& tags, const IndexOptions& options = {});

// File position of byte `offset` of page `page`.
inline int64_t PagePosition(uint32_t page, int64_t offset = 0) { return int64_t{page} * 512 + offset; }
// A big-endian 32-bit value as bytes (interior nodes).
std::string Be32(uint32_t v);

}  // namespace qz::tablebuilder
