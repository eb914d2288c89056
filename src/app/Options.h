// The conversion settings and the option rules that fill them from the command line.
#pragma once

#include <string>

namespace qz {

// The one-character text of code 0: as delimiter or qualifier it means "none".
inline const std::string kNulMarker(1, '\0');

struct TConversionSettings {
    bool HeaderLine = false;
    bool TypeLine = false;
    std::string Delimiter = "\t";
    std::string Qualifier = kNulMarker;
    std::string RecordSeparator = "\r\n";
    std::string FieldList;  // empty (all fields) or lower-cased names each followed by ';'
    std::string FilterText;
};

// Applies the first option rule that matches the argument; an argument that matches none is
// ignored. Option names are compared with a-z upper-cased; values keep their case.
// A character-code value that does not read as an integer throws EConvertError.
void ApplyOption(const std::string& argument, TConversionSettings& settings);

// The usage text, each line ended by CR LF.
void PrintUsage();

}  // namespace qz
