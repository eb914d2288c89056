// A whole database in one run (/alltables): every table of a folder converted with the same
// options, side by side on /jobs= threads, each into a file of its own in the target folder or,
// with target "-" and a database script format, one after the other in name order on standard
// output. One table's failure does not stop the others; at the end, one line per table and a
// total line on standard error.
#pragma once

#include <string>
#include <vector>

#include "app/Glue.h"
#include "app/Options.h"
#include "app/Warnings.h"

namespace qz {

namespace msg {
// The source "S" is no folder.
std::string SourceIsNoFolder(const std::string& source);
// The folder "S" holds no table (no file whose name ends in .adt).
std::string FolderHoldsNoTable(const std::string& source);
// The target "T" is no folder.
std::string TargetIsNoFolder(const std::string& target);
// Cannot create folder "T". REASON
std::string CannotCreateFolder(const std::string& target, const std::string& reason);
// With /alltables the target "-" needs /format=postgresql or /format=sqlite.
extern const char* const kStreamNeedsScripts;
// No table of the folder "S" is chosen by /tables= and /exclude=.
std::string NoTableChosen(const std::string& source);
// The tables "A" and "B" would both be written to "F"; nothing was converted.
std::string TablesIntoOneFile(const std::string& first, const std::string& second, const std::string& file);
// The tables "A" and "B" would both load into the table "T"; nothing was converted.
std::string TablesIntoOneTable(const std::string& first, const std::string& second, const std::string& table);
// the table file "P" is missing.
std::string TableFileMissing(const std::string& path);
// /table=T names one table for the N tables of the folder; nothing was converted.
std::string OneTableNameForSeveral(const std::string& table, size_t tables);
}  // namespace msg

// The tables of a folder: its regular files whose names end in ".adt" in any letter case, in
// the byte order of the names. A folder that cannot be read raises "Cannot open file "NAME".
// REASON" with the system's reason.
std::vector<std::string> TablesOfFolder(const std::string& folder);

// The tables of the folder Source that a run converts or describes: those /tables= and
// /exclude= choose (all by default), in name order; names of those options that match no table
// are noted in warnings. Raises when Source is no folder, holds no table, or none is chosen.
std::vector<std::string> ChosenTablesOfFolder(const std::string& source, const TConversionSettings& settings,
                                              TWarnings& warnings);

// The path of a file of a folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// The file a table's conversion writes in the target folder: the table's name without its
// extension, and the format's extension (.txt, .jsonl, .sql).
std::string TargetFileFor(const std::string& tableFileName, TOutputFormat format);

// A table of a run of several: how the report names it, its file, the file it is written to in
// the target folder, the name its script gives it (empty: the file's), and whether it is read as
// a data dictionary reads its own tables (no password asked).
struct TRunTable {
    std::string label;
    std::string path;
    std::string targetFile;
    std::string tableName;
    bool boundToDictionary = false;
};

class TSchemaPlan;

// Converts the tables with the same options, as ConvertFolder does; the plan, when given,
// declares their keys in the scripts. folderWarnings: what the run noticed before the tables.
bool ConvertTables(TRunGlue& glue, const std::vector<TRunTable>& tables, const std::string& target,
                   const TConversionSettings& settings, TWarnings& folderWarnings, const TSchemaPlan* plan);

// Converts every table of the folder Source (/alltables). What goes wrong before any table is
// converted (Source no folder or without tables, a target that cannot be a folder, target "-"
// with a format that is no script, tables that would end up in one file or one database table)
// raises. Otherwise every table is converted, the report is written to standard error, and the
// result says whether every table was converted; the glue object receives the totals.
bool ConvertFolder(TRunGlue& glue, const std::string& source, const std::string& target,
                   const TConversionSettings& settings);

}  // namespace qz
