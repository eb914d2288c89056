// JSON lines: one object per record and line, {"key":value,...} and LF, each column's name its
// key (made unique within the object as the scripts make their column names).
#include <cmath>
#include <cstring>

#include "output/LineWriter.h"
#include "output/RecordValues.h"
#include "output/ValueEncoders.h"
#include "platform/ValueText.h"

namespace qz {

namespace {

// A value as JSON: null, true and false, numbers, texts as strings, bytes in base64.
TWritten WriteJsonValue(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
    TLineOut& out = w.Out();
    const TPortableValue v = w.ReadPortable(c, value);
    switch (v.kind) {
        case TValueKind::Null:
            out.append("null");
            break;
        case TValueKind::Boolean:
            out.append(v.boolean ? std::string_view("true") : std::string_view("false"));
            break;
        case TValueKind::Integer: {
            char* p = out.Room(kValueTextRoom);
            out.MoveTo(WriteIntegerText(p, v.integer));
            break;
        }
        case TValueKind::Float: {
            // The shortest text that reads back exactly; NaN and the infinities, which JSON
            // cannot hold as numbers, as the strings "NaN", "Infinity" and "-Infinity".
            const bool finite = std::isfinite(v.real);
            char* p = out.Room(kExactDoubleRoom + 2);
            if (!finite) *p++ = '"';
            p = WriteExactDouble(p, v.real);
            if (!finite) *p++ = '"';
            out.MoveTo(p);
            break;
        }
        case TValueKind::Decimal:
            out.append(v.text);
            break;
        case TValueKind::Date:
        case TValueKind::Time:
        case TValueKind::TimeStamp: {
            // The ISO form, with 'T' between the date and the time of a timestamp.
            char* p = out.Room(v.text.size() + 2);
            *p++ = '"';
            std::memcpy(p, v.text.data(), v.text.size());
            if (v.kind == TValueKind::TimeStamp && v.text.size() > 10 && p[10] == ' ') p[10] = 'T';
            p += v.text.size();
            *p++ = '"';
            out.MoveTo(p);
            break;
        }
        case TValueKind::Text:
            if (v.text.size() <= TLineOut::kCopiedText && TextWithout<false>(v.text, '"', '\\')) {
                out.push_back('"');
                out.append(v.text);
                out.push_back('"');
            } else {
                AppendJsonString(out.Line(), v.text);
            }
            break;
        case TValueKind::Bytes:
            w.Scratch().clear();
            AppendBase64(w.Scratch(), v.text);
            AppendJsonString(out.Line(), w.Scratch());
            break;
        case TValueKind::Unfit:
            w.NoteUnfit(c);
            out.append("null");
            break;
    }
    return TWritten::Text;
}

// JSON's texts for the writers from the record's bytes (output/RecordValues.h).
struct TJsonTexts {
    static constexpr std::string_view kNull = "null", kTrue = "true", kFalse = "false";
    static constexpr char kQuote = '"';
    static constexpr bool kTimeStampT = true;
    static constexpr bool kTimeWithDate = true;
    static constexpr char kSpecial1 = '"', kSpecial2 = '\\';
    static TWritten General(TLineWriter& w, const TColumnPlan& c, const Variant& value) {
        return WriteJsonValue(w, c, value);
    }
    static bool DecimalFits(TLineWriter&, const TColumnPlan&, int32_t, int32_t) { return true; }
};

}  // namespace

const TFormatRow kJsonLinesFormat = {
    .format = TOutputFormat::JsonLines,
    .name = "jsonl",
    .extension = ".jsonl",
    .fixedShape = true,
    .delimiter = ",",
    .separator = "}\n",
    .linePrefix = "{",
    .keyed = true,
    .framesRows = false,
    .valueWriter = &WriteJsonValue,
    .dialect = nullptr,
    .recordValueWriterFor = &TRecordValues<TJsonTexts>::For,
};

}  // namespace qz
