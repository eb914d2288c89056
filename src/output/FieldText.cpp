#include "output/FieldText.h"

#include <algorithm>

#include "output/BoundedText.h"
#include "output/Formats.h"
#include "platform/Convert.h"
#include "platform/DateText.h"
#include "platform/DateTime.h"
#include "platform/DigitText.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace qz {

void AppendQuoted(std::string& out, std::string_view value, std::string_view qualifier) {
    const size_t q = qualifier.size();
    if (q == 0) {
        out.append(value);
        return;
    }
    out.append(qualifier);
    if (q == 1) {
        const char c = qualifier[0];
        for (char ch : value) {
            if (ch == c) out.push_back(c);
            out.push_back(ch);
        }
    } else {
        // Walk the value from its last character to its first, building the qualified text
        // backwards: at each position the qualifier is inserted when the text from there on
        // (inserted qualifiers included) begins with it.
        std::string reversed;
        reversed.reserve(value.size() + q);
        const std::string qualifierReversed(qualifier.rbegin(), qualifier.rend());
        for (size_t p = value.size(); p-- > 0;) {
            reversed.push_back(value[p]);
            if (reversed.size() >= q &&
                std::equal(qualifierReversed.begin(), qualifierReversed.end(), reversed.end() - q)) {
                reversed.append(qualifierReversed);
            }
        }
        out.append(reversed.rbegin(), reversed.rend());
    }
    out.append(qualifier);
}

std::string QuoteValue(std::string_view value, std::string_view qualifier) {
    std::string out;
    AppendQuoted(out, value, qualifier);
    return out;
}

bool FieldSelected(std::string_view fieldList, std::string_view fieldName) {
    if (fieldList.empty()) return true;
    // ";" + list and ";" + name + ";", built by appends (GCC 12 warns falsely about the
    // operator + form in optimised builds).
    std::string list(1, ';');
    list.append(fieldList);
    std::string name(1, ';');
    name.append(AsciiLowerCase(fieldName));
    name.push_back(';');
    return list.find(name) != std::string::npos;
}

bool AppendFieldText(std::string& out, const Variant& value, const FieldTypeRow& type) {
    char buf[kValueTextRoom];
    char* end = nullptr;
    const bool withTime = type.timeAlwaysShown;
    if (WriteBoundedFieldText(buf, value, withTime, end)) {
        if (end == nullptr) return false;
        if (end != buf) digits::AppendRange(out, buf, end);
        return true;
    }
    switch (value.Type()) {
        case varString:
            out.append(value.StringValue());
            return true;
        case varOleStr:
            AppendWideToAnsi(out, value.WideValue());
            return true;
        case varDate:
            // Designators too long for the bounded texts.
            return withTime ? AppendDateTimeTextWithTime(out, value.DoubleValue())
                            : AppendDateTimeText(out, value.DoubleValue());
        default:
            break;
    }
    const size_t start = out.size();
    if (!AppendVarText(out, value)) return false;
    if (withTime &&
        std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                  Locale().timeSeparator) == out.end()) {
        DayAndTime split;
        double x = 0;
        if (value.Type() == varDate || value.Type() == varDouble || value.Type() == varSingle) {
            x = value.DoubleValue();
        }
        if (SplitDateTime(x, split)) {
            out.push_back(' ');
            AppendLongTime(out, split.ms);
        }
    }
    return true;
}

}  // namespace qz

namespace qz {

// The delimited text: its delimiter, qualifier and record separator are the options', its value
// texts the line writer's plain ones or the output options'.
const TFormatRow kTextFormat = {
    .format = TOutputFormat::Text,
    .name = "text",
    .extension = ".txt",
    .fixedShape = false,
    .delimiter = "",
    .separator = "",
    .linePrefix = "",
    .keyed = false,
    .framesRows = false,
    .valueWriter = nullptr,
    .dialect = nullptr,
};

}  // namespace qz
