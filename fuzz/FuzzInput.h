// How one fuzz input of the table target is laid out, shared by the target, the seed-corpus
// generator and the end-to-end replay of the regression cases.
//
//   byte 0        load flags (kDeliverDeleted, kMemoReferences)
//   bytes 1 ..    the table file's bytes
//   kMemoMark     when present (its first occurrence), everything after it is the memo
//                 file's bytes; without it the table has no memo file
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::fuzz {

inline constexpr std::string_view kMemoMark = "#QZ-ADM#";

// Load flags of byte 0.
inline constexpr uint8_t kDeliverDeleted = 1;  // deleted records are delivered too
inline constexpr uint8_t kMemoReferences = 2;  // memo fields give their block numbers (no BLOBs)

struct TableInput {
    uint8_t flags = 0;
    std::string_view table;
    std::string_view memo;
    bool hasMemo = false;
};

inline bool SplitTableInput(std::string_view data, TableInput& out) {
    if (data.empty()) return false;
    out.flags = static_cast<uint8_t>(data[0]);
    data.remove_prefix(1);
    const size_t mark = data.find(kMemoMark);
    out.hasMemo = mark != std::string_view::npos;
    out.table = out.hasMemo ? data.substr(0, mark) : data;
    out.memo = out.hasMemo ? data.substr(mark + kMemoMark.size()) : std::string_view{};
    return true;
}

inline std::string JoinTableInput(uint8_t flags, std::string_view table, const std::string_view* memo) {
    std::string out(1, static_cast<char>(flags));
    out.append(table);
    if (memo != nullptr) {
        out.append(kMemoMark);
        out.append(*memo);
    }
    return out;
}

}  // namespace qz::fuzz
