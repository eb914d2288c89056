// The compound index file (.adi) beside a table: the list of its tags (index orders), each with
// its name, key expression, key length, unique and descending flags and FOR condition.
//
// INDEX FILE. A sequence of 512-byte pages; page n is the 512 bytes at file position n x 512.
// Every pointer is a 32-bit page number, never a byte offset. Integers are unsigned
// little-endian unless said otherwise; "BE" marks the big-endian ones.
//
//   page            content
//   0               file header: the header of the tag directory
//   1               the file header's expression page (both texts empty)
//   any             tag directory nodes: a B-tree whose keys are the tag names, space-padded
//                   to 128 bytes, and whose record numbers are the pages of the tag headers
//   any (h)         a tag header
//   h + 1           that tag's expression page
//   any             key-tree nodes of the tags (not read: the tag's definition does not need them)
//
// Pages are found only by following pointers from page 0; a page no pointer reaches is not read.
//
// HEADER PAGE (the file header and every tag header; only these bytes are interpreted)
//
//   offset  width  name           meaning
//   0       4      Root           page of the root node of this header's B-tree
//   12      2      KeyLength      K, bytes per key: 128 in the file header, 1..240 in a tag
//   14      1      Options        bit 0x01 unique, 0x08 FOR condition, 0x20 compact nodes,
//                                 0x40 compound file; other bits are unknown
//   15      1      PadByte        the byte that trailing compression cuts from key ends: 0x20
//                                 (space) in the file header
//   18      2      PageSize       0 or 512; any other value is a layout the reader refuses
//   502     2      Descending     non-zero: the tag is read in descending order
//   506     2      ConditionSize  bytes of the FOR condition in the expression page, its NUL
//                                 included; 1 = no condition
//   510     2      ExpressionSize bytes of the key expression in the expression page, its NUL
//                                 included
//
// EXPRESSION PAGE (header page + 1)
//
//   offset          width           content
//   0               ExpressionSize  key expression, printable ASCII, then a NUL
//   ExpressionSize  ConditionSize   FOR condition, printable ASCII, then a NUL
//
// B-TREE NODE (tag directory and key trees alike)
//
//   offset  width  name           meaning
//   0       2      Attributes     bit 0x01 root, bit 0x02 leaf; other bits are not used
//   2       2      EntryCount     N
//   4       4      LeftSibling    page, or FF FF FF FF for none (not read)
//   8       4      RightSibling   page, or FF FF FF FF for none (not read)
//
// LEAF NODE (attribute 0x02 set), after the node header:
//
//   offset  width  name           meaning
//   12      2      FreeBytes      488 - N x B - the key bytes stored in the page (checked only
//                                 to give a warning)
//   14      4      RecordMask     RM = 2^RB - 1
//   18      1      DupMask        DM = 2^DB - 1
//   19      1      TrailMask      TM = 2^TB - 1
//   20      1      RecordBits     RB
//   21      1      DupBits        DB
//   22      1      TrailBits      TB
//   23      1      EntrySize      B, bytes per entry (RB + DB + TB <= 8 x B)
//   24      N x B  entries        entry i at 24 + i x B, a B-byte little-endian value v:
//                                   record = v & RM            (directory: tag-header page)
//                                   dup    = (v >> RB) & DM    (bytes shared with key i - 1)
//                                   trail  = (v >> (RB + DB)) & TM   (pad bytes cut off)
//                                   stored = K - dup - trail   (bytes kept in the page)
//   ...            key bytes      packed downwards from the end of the page: entry 0's
//                                 stored bytes end at 512, entry i's end where entry i - 1's
//                                 begin; each run is in forward byte order
//
//   key i = the first dup bytes of key i - 1 (same page; entry 0 has dup = 0)
//           + entry i's stored bytes + trail copies of PadByte
//
// INTERIOR NODE (attribute 0x02 clear), after the node header:
//
//   offset            width          content
//   12 + i x (K + 8)  K              the highest key of child i's subtree, uncompressed
//   + K               4 BE           the record number that goes with that key
//   + K + 4           4 BE           page of child i
//
// A tag's name is its directory key without its trailing spaces: non-empty printable ASCII.
//
// What the reader promises: every byte is read through ByteReader from one page held in memory;
// no page is read twice over one walk and none lies beyond the end of the file; a damaged or
// unknown structure raises EQziIndexException naming the file and the page, never more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cells/QzSheetFile.h"
#include "platform/Streams.h"

namespace qz {

// An index file this reader refuses: damaged, of a layout it does not know, or unreadable.
class EQziIndexException : public EQziFileException {
    using EQziFileException::EQziFileException;
};

namespace msg {
// The index file "NAME" is damaged: DETAIL.
std::string IndexDamaged(const std::string& name, const std::string& detail);
// The index file "NAME" has a page layout this reader does not support: DETAIL.
std::string IndexLayoutUnsupported(const std::string& name, const std::string& detail);
// The index file "NAME" is unreadable (possibly encrypted): DETAIL.
std::string IndexUnreadable(const std::string& name, const std::string& detail);
}  // namespace msg

inline constexpr size_t kIndexPageSize = 512;
inline constexpr uint16_t kMaxIndexKeyLength = 240;

// Why a caller should not build an index from a tag as it would from a plain one.
enum class TAdtTagSkip : uint8_t {
    None,
    Condition,       // the tag has a FOR condition: it covers only some of the records
    UnknownOptions,  // the options byte has bits this reader does not know
};

// One tag (index order) of an index file.
struct AdtIndexTag {
    std::string Name;        // without the padding spaces
    std::string Expression;  // the key expression, F<n> naming field n (1-based)
    std::string Condition;   // the FOR condition; empty when there is none
    uint16_t KeyLength = 0;  // K
    bool Unique = false;
    bool Descending = false;
    uint8_t Options = 0;     // the options byte as stored
    uint8_t PadByte = 0;
    uint32_t HeaderPage = 0;
    uint32_t RootPage = 0;   // root of the key tree
    TAdtTagSkip Skip = TAdtTagSkip::None;
    // Why the tag is to be skipped, in words for a warning; empty when Skip is None.
    std::string SkipReason;
};

// What an index file holds.
struct AdtIndexFile {
    // Tags in the directory's order (ascending name), skipped ones included.
    std::vector<AdtIndexTag> Tags;
    // Things that do not stop the reading but that a careful caller may report (a leaf's free
    // byte count that disagrees with its contents).
    std::vector<std::string> Warnings;
};

// Reads the tags of the index file whose bytes the stream holds (from position 0). `name` is
// the file's name as the messages give it. Throws EQziIndexException for a file it refuses, and
// the stream's own errors.
AdtIndexFile ReadAdtIndex(TStream& stream, const std::string& name);
// Opens the file (EFOpenError when it cannot) and reads its tags; messages name it as given.
AdtIndexFile ReadAdtIndexFile(const std::string& path);

}  // namespace qz
