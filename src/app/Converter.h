// The conversion of one table into a text file: the record loop from the reader through the
// filter to the line writer and the target. The glue object is in app/Glue.h, the filter's
// binding to the record in app/FilterBinding.h.
#pragma once

#include <cstdint>
#include <string>

#include "app/FilterBinding.h"
#include "app/Glue.h"
#include "app/Options.h"
#include "platform/Streams.h"

namespace qz {

namespace msg {
inline constexpr const char* kSourceNotFound = "Advantage file not found.";
// Record N is stored encrypted. (N counted from 1)
inline std::string RecordStoredEncrypted(int64_t number) {
    return "Record " + std::to_string(number) + " is stored encrypted.";
}
// The file is no sound table: FAULT; a script cannot create its table.
inline std::string NoTableForScript(const std::string& fault) {
    return "The file is no sound table: " + fault + "; a script cannot create its table.";
}
// The table's header names the data dictionary "PATH": ... /ignorepassword reads such tables.
std::string DictionaryTableHint(const std::string& dictionary);
}  // namespace msg

// The table a database script creates, as given: /table=, otherwise the source file's name
// without its extension, lower-cased with /names=lower (the writer fits it to the database's
// rules).
std::string ScriptTableName(const TConversionSettings& settings, const std::string& source);

// The opening of every run on one table: a source that cannot be read by position is refused; a
// missing source prints "Advantage file not found." (with strict it raises it) and gives false;
// otherwise the memo file is chosen, before any target exists, into memo.
bool BeginTableRun(const std::string& source, bool strict, std::string& memo);

// Converts the table Source into the text file Target with the settings. A missing source
// prints "Advantage file not found." and returns normally; other failures raise. With `into`
// the text goes to that stream instead (a slot of a whole database's stream), and Target is
// not opened.
void ConvertTable(TRunGlue& glue, const std::string& source, const std::string& target,
                  const TConversionSettings& settings, TStream* into = nullptr);

}  // namespace qz
