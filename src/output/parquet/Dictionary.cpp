/*
 * Builds a row group's dictionary for ByteArray values. Each value's PLAIN bytes are hashed and
 * looked up in an open-addressing table. A value either matches an earlier entry and takes its
 * number, or becomes a new entry whose bytes are appended to the dictionary page buffer. Slots
 * hold a 1-based entry number and the hash's upper half, while the full hashes are kept per entry
 * so Grow can rehash without rereading values. Build resets all state first, so one builder serves
 * every row group, and it gives up early once the dictionary cannot pay.
 */
#include "output/parquet/Dictionary.h"

#include "output/parquet/Encodings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qz::parquet {
namespace {

// A power of two, which the masking in probing relies on; Grow only ever doubles it.
constexpr size_t kInitialSlots = 1024;

// A 64-bit hash of a value's bytes, read eight at a time.
uint64_t HashBytes(std::span<const uint8_t> bytes) {
    // Seeding with the length keeps values that differ only by trailing zero bytes apart, since
    // the tail is zero-padded below.
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ bytes.size();
    size_t at = 0;
    for (; bytes.size() - at >= 8; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.subspan(at, 8).data(), 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes go into a zeroed word, so a value shorter than eight bytes still gets
    // one mixing step.
    uint64_t tail = 0;
    const std::span<const uint8_t> rest = bytes.subspan(at);
    if (!rest.empty()) std::memcpy(&tail, rest.data(), rest.size());
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 29);
}

// Compared eight bytes at a time: the values are mostly short, and a call of memcmp would cost
// more than the comparing.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size()) return false;
    size_t at = 0;
    for (; a.size() - at >= 8; at += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y) return false;
    }
    for (; at < a.size(); ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

}  // namespace

void TDictionaryBuilder::Grow() {
    // Doubling keeps the slot count a power of two. Slots are refilled from hashes_ with entry
    // number e + 1, so numbers already pushed to indices_ keep their meaning.
    slots_.assign(slots_.size() * 2, TSlot{0, 0});
    const size_t mask = slots_.size() - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
        size_t at = static_cast<size_t>(hashes_[e]) & mask;
        while (slots_[at].entry != 0) at = (at + 1) & mask;
        slots_[at] = TSlot{static_cast<uint32_t>(e + 1), static_cast<uint32_t>(hashes_[e] >> 32)};
    }
}

bool TDictionaryBuilder::Build(std::span<const uint8_t> plain, std::span<const size_t> offsets, size_t maxBytes) {
    if (offsets.empty()) throw std::logic_error("a dictionary of no values");
    // Numbers are stored plus one in 32-bit slots, with 0 meaning free, so the count must leave
    // room for that shift.
    if (offsets.size() > std::numeric_limits<uint32_t>::max() - 1)
        throw std::length_error("too many values for a dictionary");
    if (slots_.empty()) slots_.resize(kInitialSlots);
    std::fill(slots_.begin(), slots_.end(), TSlot{0, 0});
    entries_.clear();
    hashes_.clear();
    bytes_.clear();
    indices_.clear();
    indices_.reserve(offsets.size());

    const size_t count = offsets.size();
    // Paying means (dictionary bytes + packed numbers + 1) * 4 < plain * 3. For example, 1000
    // PLAIN bytes give a budget of 3000, so the sum must stay under 750 bytes.
    const size_t budget = plain.size() * 3;  // the dictionary pays when its bytes * 4 stay under
    int width = 1;                           // the numbers' width for the distinct values so far
    for (size_t v = 0; v < count; ++v) {
        // Each value runs up to the next value's offset, and the last one runs to the end of
        // plain. The span includes the 4-byte length, so values are compared as whole PLAIN
        // entries.
        const size_t end = v + 1 < count ? offsets[v + 1] : plain.size();
        const std::span<const uint8_t> value = plain.subspan(offsets[v], end - offsets[v]);
        const uint64_t hash = HashBytes(value);
        const auto high = static_cast<uint32_t>(hash >> 32);
        size_t mask = slots_.size() - 1;
        size_t at = static_cast<size_t>(hash) & mask;
        uint32_t number = 0;
        // Probing stops at a free slot, meaning a new value, or at a slot whose hash half and
        // bytes both match. At most half the slots are used, so a free slot is always reached.
        for (;; at = (at + 1) & mask) {
            const TSlot slot = slots_[at];
            if (slot.entry == 0) break;
            if (slot.hash == high && SameBytes(entries_[slot.entry - 1], value)) {
                number = slot.entry;
                break;
            }
        }
        if (number == 0) {
            entries_.push_back(value);
            hashes_.push_back(hash);
            number = static_cast<uint32_t>(entries_.size());
            // at is the free slot where probing stopped, so the new entry takes it without probing
            // again.
            slots_[at] = TSlot{number, high};
            bytes_.insert(bytes_.end(), value.begin(), value.end());
            if (bytes_.size() > maxBytes) return false;
            // The dictionary and the numbers only grow from here: once they pass the budget
            // they cannot come back under it.
            width = BitWidthFor(number - 1);
            // count * width / 8 is the packed size of all count numbers at the current width,
            // including values not yet read. Later entries can only raise it.
            if ((bytes_.size() + count * static_cast<size_t>(width) / 8 + 1) * 4 >= budget) return false;
            // Growing right after an insert keeps the table at most half full before the next
            // lookup.
            if (entries_.size() * 2 > slots_.size()) Grow();
        }
        indices_.push_back(number - 1);
    }
    bitWidth_ = width;
    // Reached only after every value was read, so this is the same test applied with the final
    // width.
    return (bytes_.size() + count * static_cast<size_t>(bitWidth_) / 8 + 1) * 4 < budget;
}

}  // namespace qz::parquet
