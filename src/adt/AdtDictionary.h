// The data dictionary (.add, with its memo file .am beside it): the tables it binds, their
// fields, keys and primary keys, the relations between the tables, and the comments of all.
//
// DICTIONARY FILE. An Advantage table (adt/AdtFormat.h) whose header starts with the signature
// "ADS Data Dictionary" + NUL instead of "Advantage Table". Its memo file has the dictionary's
// base name and the extension ".am", in the memo file layout of adt/AdtMemo.h. Every live record
// is one object; deleted records are skipped. The fields are found by name (ASCII case ignored):
//
//   field          type            content
//   Object ID      AutoInc, 4      the object's id, unique among live records
//   Parent ID      Integer, 4      the id of the owning object (0 for the Database object)
//   Object Type    Character       the type name, space-padded: Database, Table, Field, Index,
//                                  Key, Relation, and types a schema does not need (User, Group,
//                                  Permission, StoredProc, Function, Trigger)
//   Object Name    Character       the object's name, space-padded
//   Property       Raw             the first bytes of the property list
//   More Property  Binary, 9       a memo reference: the rest of the property list
//   Info1, Info2   Integer, 4      values by type; 00 00 00 80 (the lowest i32) is "not set"
//   Comment        Memo, 9         a memo reference: the object's comment
//
// A memo reference is a u32 block number, a u32 length in bytes and a zero byte; all zero: none.
//
// PROPERTY LIST. Property's bytes followed by the More Property memo's form one run P, read as
// entries numbered from 0 until fewer than 2 bytes remain:
//
//   u16 length, then `length` bytes   an entry (length 0: present but empty)
//   u16 FF FF                         an entry that is not set (what fills the rest of Property)
//
// Integers in entries are little-endian, as wide as the entry (1, 2 or 4 bytes); texts end with
// a NUL counted in the length.
//
//   type      owner     Info1                          entries
//   Table     Database  id of its primary Key (0 none) 0 path of the table file (".\x.adt")
//   Field     Table     1-based position               0 default expression, 5 type, length
//                                                      and decimals (three u16)
//   Index     Table     -                              0 path of the index file, 2 page size
//   Key       Table     id of its Index                0 key expression (field names, ';'
//                                                      between segments), 1 FOR condition,
//                                                      2 options, 3 key length, 4 key type
//   Relation  Database  -                              0 parent Table, 1 parent Key, 2 child
//                                                      Table, 3 child Key (ids), 4 update rule,
//                                                      5 delete rule (u8, 1..4)
//
// Key options: 0x01 unique, 0x02 compound, 0x04 custom, 0x08 descending, 0x10 user defined,
// 0x20 full text.
//
// What the reader promises: every byte is read through ByteReader from a record or a memo held
// in memory; a file it refuses raises EQziDictionaryException naming the file (and the record
// where one is at fault); an object it cannot use is left out with a warning saying why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cells/QzSheetFile.h"
#include "platform/Streams.h"

namespace qz {

// A dictionary this reader refuses: damaged, not a dictionary it understands, or unreadable.
class EQziDictionaryException : public EQziFileException {
    using EQziFileException::EQziFileException;
};

namespace msg {
// The data dictionary "NAME" is damaged: DETAIL.
std::string DictionaryDamaged(const std::string& name, const std::string& detail);
// The file "NAME" is not a data dictionary this reader understands: DETAIL.
std::string DictionaryNotUnderstood(const std::string& name, const std::string& detail);
// The data dictionary "NAME" is unreadable (possibly encrypted): DETAIL.
std::string DictionaryUnreadable(const std::string& name, const std::string& detail);
}  // namespace msg

// Referential-integrity rules of a relation, as stored.
enum class TAdtRelationRule : uint8_t { Cascade = 1, Restrict = 2, SetNull = 3, SetDefault = 4 };

// Key options as stored.
inline constexpr uint32_t kAdtKeyUnique = 0x01;
inline constexpr uint32_t kAdtKeyCompound = 0x02;
inline constexpr uint32_t kAdtKeyCustom = 0x04;
inline constexpr uint32_t kAdtKeyDescending = 0x08;
inline constexpr uint32_t kAdtKeyUserDefined = 0x10;
inline constexpr uint32_t kAdtKeyFullText = 0x20;

struct AdtDictField {
    int32_t Id = 0;
    std::string Name;
    int32_t Position = 0;      // 1-based
    bool HasDefault = false;
    std::string Default;       // the default's expression text
    bool HasType = false;      // type, length and decimals are given
    uint16_t Type = 0;         // a table field-type code
    uint16_t Length = 0;
    uint16_t Decimals = 0;
    std::string Comment;
};

struct AdtDictKey {
    int32_t Id = 0;
    std::string Name;          // the tag name
    std::string Expression;    // field names, ';' between the segments of a compound key
    uint32_t Options = 0;      // as stored
    bool Unique = false;
    bool Descending = false;
    uint16_t KeyLength = 0;
    uint16_t KeyType = 0;      // a table field-type code: 1 logical, 2 number, 3 date, 4 text, 16 raw
    std::string IndexFile;     // the index file's path ('/' separators), relative to the dictionary
    // The index file's page size as the dictionary gives it (0 when not given): an index file of
    // another page size than 512 is one the index reader refuses.
    uint32_t IndexPageSize = 0;
    std::string Comment;
};

struct AdtDictTable {
    int32_t Id = 0;
    std::string Name;
    std::string Path;          // the table file's path ('/' separators), relative to the dictionary
    std::vector<AdtDictField> Fields;  // in position order
    std::vector<AdtDictKey> Keys;      // in record order
    std::string PrimaryKey;    // the name of the primary key; empty when there is none
    std::string Comment;
};

struct AdtDictRelation {
    int32_t Id = 0;
    std::string Name;
    std::string ParentTable;   // the referenced table
    std::string ParentKey;     // a key of the parent table (its primary key)
    std::string ChildTable;    // the referencing table
    std::string ChildKey;      // a key of the child table: the referencing fields
    TAdtRelationRule UpdateRule = TAdtRelationRule::Restrict;
    TAdtRelationRule DeleteRule = TAdtRelationRule::Restrict;
    std::string Comment;
};

// What a dictionary holds for a schema.
struct AdtDictionary {
    std::vector<AdtDictTable> Tables;        // in record order
    std::vector<AdtDictRelation> Relations;  // in record order
    // Objects left out and memos read empty, each with its reason.
    std::vector<std::string> Warnings;
};

// Reads the dictionary whose bytes the stream holds (from position 0); memoPath names its memo
// file (empty: it has none; a file that does not exist counts as none). `name` is the file's
// name as the messages give it. Throws EQziDictionaryException for a file it refuses, and the
// stream's and the memo file's own errors.
AdtDictionary ReadAdtDictionary(TStream& stream, const std::string& name, const std::string& memoPath);
// The memo file of a dictionary file: the extension replaced by ".am" (appended when there is none).
std::string DictionaryMemoFileName(const std::string& dictionaryFileName);
// Opens the file (EFOpenError when it cannot) and reads it with the memo file beside it.
AdtDictionary ReadAdtDictionaryFile(const std::string& path);

}  // namespace qz
