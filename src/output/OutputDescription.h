// What the line writer is told of the output it writes: the format, the shape of the delimited
// text's lines, the output options, and how a script names and frames its table.
#pragma once

#include <string>
#include <vector>

#include "output/Formats.h"
#include "output/OutputOptions.h"

namespace qz {

struct TTableKeys;
struct TTableNames;
struct TDatabaseKeys;

// What a table's script declares beyond its columns (output/SchemaKeys.h): the table's keys,
// defaults, comments, identity and case-insensitive columns and, for its foreign keys, the
// names of the database's tables as their scripts write them.
struct TScriptKeys {
    const TTableKeys* table = nullptr;  // its fields in the table file's order
    const std::vector<TTableNames>* tables = nullptr;  // of the database's tables (none: a table alone)
};

struct TOutputDescription {
    TOutputFormat format = TOutputFormat::Text;
    // The delimited text's lines (the other formats fix their own).
    std::string delimiter = "\t";  // between two values; empty: none
    bool quoted = false;           // every non-empty text in the qualifier
    std::string qualifier;
    std::string recordSeparator = "\r\n";
    TOutputOptions options;  // output/OutputOptions.h
    // The scripts.
    std::string schema;        // PostgreSQL's schema of the table, as given (empty: public)
    bool replace = false;      // the table of that name is dropped first
    bool lowerNames = false;   // the table's and columns' names lower-cased
    bool inStream = false;     // the table's script is a part of a whole database's stream
    TScriptKeys keys;          // what the script declares beyond its columns (none: nothing)
};

}  // namespace qz
