// The keys a run's scripts declare, planned before any table is converted: every table's keys
// (from its index file, or from the data dictionary), the names of the tables, columns,
// indexes and constraints as the scripts write them (unique in the whole database), and what
// cannot be declared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adt/AdtDictionary.h"
#include "app/Options.h"
#include "app/Warnings.h"
#include "output/SchemaKeys.h"

namespace qz {

// A table of the run: its file and the name its script gives it (before the database's rules
// fit it).
struct TPlannedTable {
    std::string path;
    std::string scriptName;
};

class TSchemaPlan {
public:
    // Keys from each table's index file (the table's name with ".adi"), where there is one; a
    // table without one still gets its identity and case-insensitive columns.
    static std::unique_ptr<TSchemaPlan> FromIndexFiles(const std::vector<TPlannedTable>& tables,
                                                       const TConversionSettings& settings, TWarnings& warnings);
    // Keys and relations from the dictionary; tables[i] is the dictionary's table i (an empty
    // path: not in the run).
    static std::unique_ptr<TSchemaPlan> FromDictionary(const AdtDictionary& dictionary,
                                                       const std::vector<TPlannedTable>& tables,
                                                       const TConversionSettings& settings, TWarnings& warnings);

    // What table i's script declares (its keys and the database's names).
    TScriptKeys KeysOf(size_t i) const { return {&database_.tables[i], &names_}; }
    // The text after every table, before COMMIT (foreign keys), the tables that failed left out.
    std::string AfterAllTables(const std::vector<bool>& failed, TOutputFormat format) const;
    // The text before the stream's BEGIN.
    static std::string StreamPreamble(TOutputFormat format);

private:
    // Names every table and column as the scripts write them and every key unique in the
    // database; leaves out the keys of fields that are not exported, and what the format cannot
    // declare; says what was left out.
    void Complete(const std::vector<TPlannedTable>& tables, const TConversionSettings& settings, TWarnings& warnings);

    TDatabaseKeys database_;
    std::vector<TTableNames> names_;
};

}  // namespace qz
