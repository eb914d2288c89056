// A data dictionary (.add) as the source: the tables it lists converted as /alltables converts
// a folder's (into a target folder, or a script stream on "-"), each named as the dictionary
// names it and read from the path it gives, relative to the dictionary's folder. The dictionary
// opens its own tables: no password is asked of them (a record stored encrypted still ends its
// table). Unless /nokeys, the scripts declare the keys, relations, defaults and comments it
// describes (app/SchemaPlan.h).
#pragma once

#include <string>

#include "app/Glue.h"
#include "app/Options.h"
#include "app/Warnings.h"

namespace qz {

namespace msg {
// The data dictionary "S" lists no table.
std::string DictionaryListsNoTable(const std::string& dictionary);
}  // namespace msg

// Whether the source names a data dictionary: a file whose name ends in ".add" (any letter case).
bool IsDictionarySource(const std::string& source);

// Converts the dictionary's tables; the result says whether every table was converted. A
// dictionary that cannot be read raises its error before anything is written.
bool ConvertDictionary(TRunGlue& glue, const std::string& source, const std::string& target,
                       const TConversionSettings& settings);

// /info on a dictionary: its tables, keys and relations, and what a script would leave out, as
// tab-separated blocks:
//
//   Property<TAB>Value                 Dictionary file, Tables, Keys, Relations
//   Table<TAB>Path<TAB>Fields<TAB>Primary key<TAB>Comment
//   Key<TAB>Table<TAB>Expression<TAB>Unique<TAB>Descending<TAB>Index file
//   Relation<TAB>Parent<TAB>Parent key<TAB>Child<TAB>Child key<TAB>On update<TAB>On delete
//   Left out                           one line per kind of what a script cannot declare
void DescribeDictionary(const std::string& source, const std::string& target, const TConversionSettings& settings);

}  // namespace qz
