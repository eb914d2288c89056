// /info: a description of a table instead of its conversion.
//
// The description is tab-separated text, each line ended by LF: a block of properties, an
// empty line, then one line per field.
//
//   Property<TAB>Value
//   Table file<TAB>t.adt               the table file's name, without its folder
//   Records announced<TAB>5            the header's record count
//   Records in file<TAB>4              records lying wholly in the file
//   Deleted records<TAB>1              deleted records among those in the file
//   Record length<TAB>37
//   Fields<TAB>3                       the header's field count
//   Password set<TAB>no                yes or no; the password itself is never shown
//   Memo file<TAB>t.adm                the name the memo file was found by, or missing
//   Memo block size<TAB>8              a number; "-" when the memo file is missing;
//                                      "0 (counts as missing)" for a block size of 0
//
//   Field<TAB>Type<TAB>Length<TAB>Decimals<TAB>Offset
//   ID<TAB>AutoInc<TAB>4<TAB>0<TAB>5   one line per field, in table order, as loaded
//
// Types are written by their full names (FieldTypeNames); a code the reader does not know, and
// code 0, as "Unknown (code N)". In names, a backslash, TAB, LF and CR are written as \\, \t,
// \n and \r, so that every value stays on its line and in its column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/Options.h"
#include "app/Warnings.h"

namespace qz {

class TADT;

// A text as one cell of a tab-separated line of a description: backslash, TAB, LF and CR
// escaped, as /escape escapes values without a delimiter of their own.
void AppendInfoCell(std::string& out, std::string_view text);

// The full name of a field type code: "Integer", "ModTime", ... or "Unknown (code 31)".
std::string FieldTypeDescription(uint32_t code);

// Appends the description of a table loaded by the reader (LoadDescriptionFromStream or
// LoadFromStream). The memo file is looked up here (TADT::LookUpMemoFile): a memo file that
// exists but cannot be opened raises the platform's open error before anything is appended.
void AppendTableInfo(TADT& reader, std::string& out);

// Describes the table source into target ("-": standard output). The checks, messages and
// exit paths are those of ConvertTable: a missing source prints "Advantage file not found."
// and returns normally; a target that is the source or its memo file is refused before it is
// created. The table is read with TADT::LoadDescriptionFromStream, so encrypted tables and
// tables with a RecordLength of 0 are described too. A failure leaves the target empty.
// With indexTags (/info /keys), the tags of the table's index file follow the fields:
//
//   Index tag<TAB>Expression<TAB>Unique<TAB>Descending<TAB>Condition
//
// ("Index file<TAB>missing" when there is none, "Index file<TAB>Error<TAB>MESSAGE" when it
// cannot be read).
void DescribeTable(const std::string& source, const std::string& target, bool indexTags = false);

// Describes every table of the folder Source that /tables= and /exclude= choose (/info with
// /alltables) into target ("-": standard output), in name order: the description above for each
// table, an empty line between two; with summary one tab-separated line per table under a
// header line:
//
//   Table<TAB>Records<TAB>Deleted<TAB>Fields<TAB>Memo file<TAB>Password set<TAB>Warnings
//
// (records in the file, their deleted ones, the memo file as in the description, the header's
// faults). A table that cannot be read is described by its error ("Error" in the description,
// "failed: MESSAGE" as its warnings, "-" for what is not known); the result is then false, as it
// is when a file's header describes no table.
bool DescribeFolder(const std::string& source, const std::string& target, const TConversionSettings& settings,
                    TWarnings& warnings);

}  // namespace qz
