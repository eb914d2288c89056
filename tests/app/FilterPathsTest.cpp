// The filter's two ways of evaluation side by side: generated filters (every operator, built-in
// calls, user-defined functions, names of fields of every type, constants of every class,
// texts that read as numbers and dates, expressions that fail) evaluated on generated records
// (Null values included) through the fast tree and through the general walk of the tree with
// its name handler. Both must give the same value or the same error for every record, and the
// same answer to whether the filter holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "TableBuilder.h"
#include "adt/QzADT.h"
#include "app/Converter.h"
#include "app/LazyRow.h"
#include "expr/QziPars.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz {
namespace {

using namespace tablebuilder;

// One field of every type code, each name in upper case.
const std::vector<FieldSpec> kFields = {
    {"UNK", aftUnknow, 4},     {"LOGIC", aftLogical},   {"NUM", aftNumeric, 12, 2}, {"NUMINT", aftNumeric, 20, 0},
    {"BORN", aftDate},         {"CITY", aftString, 12}, {"NOTE", aftMemo},          {"BIN", aftBinary},
    {"IMG", aftImage},         {"VCHAR", aftVarChar},   {"CDATE", aftCompactDate},  {"PRICE", aftDouble},
    {"QTY", aftInteger},       {"LEVEL", aftShortInt},  {"AT", aftTime},            {"STAMP", aftTimeStamp},
    {"ID", aftAutoInc},        {"RAW", aftRaw, 6},      {"FEE", aftCurrency},       {"MONEY", aftMoney},
    {"SERIAL", aftLongLong},   {"CI", aftCIString, 10}, {"ROWV", aftRowVersion},    {"CHANGED", aftModTime},
    {"T23", aftType23, 4},     {"T24", aftType24, 4},   {"T25", aftType25, 4},      {"WIDE", aftNChar, 40},
    {"WVAR", aftNVarChar, 40}, {"WMEMO", aftNMemo},     {"YEAR", aftInteger},
};

// Texts that a record's text fields and the filters' constants share, so that comparisons hit.
const char* const kTexts[] = {"Paris", "paris", "Lyon", "12", "0", "1", "2.5", "1/2/2020", "True", "", " 5 ",
                              "1,234.5", "x\"y", "a'b", "12a", "-7"};

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // Returns a value from 0 to n-1 by taking the draw modulo n, so n must be positive: zero would
    // divide by zero.
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    // True when a draw from 0 to 99 falls below percent. For example, Chance(16) holds for 16 of
    // the 100 possible draws.
    bool Chance(int percent) { return Below(100) < percent; }
    const char* Text() { return kTexts[Below(static_cast<int>(std::size(kTexts)))]; }

    // A value for a field of the type, Null about one time in six.
    Cell Value(const FieldSpec& f) {
        // Checked before the type switch, so a field of every type, the default case included, can
        // be Null.
        if (Chance(16)) return Cell::Null();
        switch (f.type) {
            case aftLogical: return Cell::Logical(Chance(50));
            case aftNumeric:
                // Numeric fields now and then hold text, so that filters also meet numbers stored
                // as text.
                if (Chance(15)) return Cell::Text(Text());
                // Below(200000) gives 0 to 199999, so fields with decimals get hundredths from
                // -1000.00 to 999.99. The others get whole numbers from -50000 to 49999.
                return f.decimals > 0 ? Cell::Double(Below(200000) / 100.0 - 1000) : Cell::Int(Below(100000) - 50000);
            // Days stop at 28, so every year and month drawn makes a valid date. Years run from
            // 1990 to 2029.
            case aftDate: case aftCompactDate: return Cell::Date(1990 + Below(40), 1 + Below(12), 1 + Below(28));
            case aftString: case aftCIString: return Cell::Text(Text());
            case aftMemo: case aftVarChar: return Cell::Memo(Text());
            case aftBinary: case aftImage: return Cell::Memo(std::string("\x01\xFF", 2) + Text());
            case aftDouble:
                // Double fields sometimes hold whole numbers, so that both kinds of value reach
                // the comparisons.
                return Chance(30) ? Cell::Int(Below(20) - 10) : Cell::Double(Below(1000000) / 100.0 - 2000);
            case aftCurrency: return Cell::Double(Below(100000) / 10000.0);
            case aftInteger: case aftAutoInc: return Cell::Int(Chance(10) ? 2147483647 : Below(65536) - 100);
            case aftShortInt: return Cell::Int(Below(2001) - 1000);
            // Whole seconds of a day, counted in milliseconds: 0 to 86399000.
            case aftTime: return Cell::Time(Below(86400) * 1000);
            case aftTimeStamp: case aftModTime:
                return Cell::TimeStamp(1990 + Below(40), 1 + Below(12), 1 + Below(28), Below(86400000));
            // The cast to 64 bits comes before the multiplication. Values are multiples of 37,
            // shifted: from -30000000 up to 1999999*37-30000000 = 43999963.
            case aftMoney: return Cell::Money(static_cast<int64_t>(Below(2000000)) * 37 - 30000000);
            case aftLongLong: case aftRowVersion:
                // Small, just past the integers a Double holds exactly, and large.
                if (Chance(30)) return Cell::Int(9007199254740993LL);
                if (Chance(50)) return Cell::Int(Below(100));
                // Two 32-bit draws are joined into one 64-bit pattern, which can turn negative as
                // a signed value.
                return Cell::Int(static_cast<int64_t>((static_cast<uint64_t>(random_()) << 32) | random_()));
            case aftNChar: case aftNVarChar: {
                const std::string t = Text();
                // Each character of the text is copied into one 16-bit unit. About three in ten
                // values get one more non-ASCII unit added at the end.
                return Cell::Wide(std::u16string(t.begin(), t.end()) + (Chance(30) ? u"\u20ac" : u""));
            }
            case aftNMemo: return Cell::WideMemo(u"w\u0416 memo");
            // Every type not listed above gets at most the first four bytes of a shared text.
            default: return Cell::Raw(std::string(Text()).substr(0, 4));
        }
    }

    // A filter text of at most `depth` levels of operators and calls.
    std::string Expression(int depth) {
        // Depth only caps nesting: the 30 percent stop makes many trees shallower than depth
        // allows.
        if (depth == 0 || Chance(30)) return Operand();
        // "=" is listed twice, so equality is drawn more often. The bare AND and OR are glued to
        // their neighbours, while the spaced forms are not, so both spellings reach the parser.
        static const char* const kOperators[] = {"+", "-", "*", "/", "^", "=", "<", ">", "<=", ">=", "<>", "!=",
                                                 "AND", "OR", " AND ", " OR ", "="};
        // Of the twelve outcomes: one gives NOT, one gives the postfix !, two give calls, one
        // gives three bare operands, and the other seven give a parenthesised binary operation.
        switch (Below(12)) {
            case 0: return "NOT(" + Expression(depth - 1) + ")";
            case 1: return "(" + Expression(depth - 1) + ")!";
            case 2: case 3: return Call(depth - 1);
            case 4: {
                // Without parentheses: the language's own precedence and grouping.
                const char* op = kOperators[Below(static_cast<int>(std::size(kOperators)))];
                // The two operators are drawn separately, so mixes such as QTY+5*PRICE test
                // precedence.
                return Operand() + op + Operand() + kOperators[Below(static_cast<int>(std::size(kOperators)))] +
                       Operand();
            }
            default: {
                const char* op = kOperators[Below(static_cast<int>(std::size(kOperators)))];
                return "(" + Expression(depth - 1) + ")" + op + "(" + Expression(depth - 1) + ")";
            }
        }
    }

    // A filter text, now and then spoilt so that it does not parse or its tree does not fit.
    std::string Filter() {
        // Depth runs from 1 to 4.
        std::string text = Expression(1 + Below(4));
        // Four of the forty cases spoil the text: an unclosed or extra parenthesis, a stray
        // trailing operand, or a trailing comma.
        switch (Below(40)) {
            case 0: return "(" + text;
            case 1: return text + ")";
            case 2: return text + " NOT 3";
            case 3: return text + ",";
            default: return text;
        }
    }

private:
    // Names are drawn from kFields. About a quarter get a random mix of letter case and 15 percent
    // get brackets, so the name handler meets every spelling of a field.
    std::string FieldName() {
        std::string name = kFields[static_cast<size_t>(Below(static_cast<int>(kFields.size())))].name;
        if (Chance(25)) {
            for (char& c : name)
                if (Chance(50)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (Chance(15)) name = "[" + name + "]";
        return name;
    }

    std::string Operand() {
        // Besides plain numbers there are forms that do not read as one number ("." and "1.2.3")
        // and a value beyond the range of a double ("1e400").
        static const char* const kNumbers[] = {"0", "1", "5", "7", "2.5", "5000", "30000", "1e3", "0.0001", "1e400",
                                               "65536", "2147483648", "45000.5", ".", "1.2.3",
                                               "9007199254740992"};
        // Bare words, text in both quote kinds, doubled quotes inside text, bracketed names, and
        // the names of a built-in and of a user function without arguments. Calls whose value
        // differs between calls appear only inside comparisons, so two evaluations made at
        // different moments can still be compared.
        static const char* const kConstants[] = {
            "Paris", "paris", "Lyon", "\"Paris\"", "'Paris'", "\"12\"", "\"1/2/2020\"", "\"True\"", "\"\"",
            "\" 5 \"", "\"1,234.5\"", "PI", "SUBSTITUTE", "[Paris]", "[[QTY]]", "\"x\"\"y\"", "\"2.5\"", "True",
            "\"[CITY]\"", "GETDATE>36526", "NOW>36526", "RANDOM<1", "\"12a\""};
        // Four in ten operands are field names, two in ten numbers, two in ten constants, one in
        // ten quoted shared texts, and one in ten calls whose arguments are plain operands.
        switch (Below(10)) {
            case 0: case 1: case 2: case 3: return FieldName();
            case 4: case 5: return kNumbers[Below(static_cast<int>(std::size(kNumbers)))];
            case 6: case 7: return kConstants[Below(static_cast<int>(std::size(kConstants)))];
            case 8: return "\"" + std::string(Text()) + "\"";
            default: return Call(0);
        }
    }

    // Each '#' of a form gets its own draw: a nested expression of the given depth, or an operand
    // at depth 0. For example, "MAX(#,#)" can become "MAX(QTY,5)". DOUBLE and LYON are the user
    // functions that SetUp adds, and CITY(#) calls a field name.
    std::string Call(int depth) {
        static const char* const kCalls[] = {
            "UPPER(#)", "LENGTH(#)", "ISNULL(#)", "IIF(#,#,#)", "COALESCE(#,#)", "SUBSTITUTE(#,\"1;0;Paris\",\"one;zero;P\")",
            "MAX(#,#)", "MIN(#,#)", "COUNT(#,#,#)", "ROUND(#,1)", "YEAR(#)", "TRIM(#)", "SUBSTR(#,1,2)", "ABS(#)",
            "STRTOINT(#)", "DOUBLE(#)", "INT(#)", "DATETOSTR(#)", "ISNUMERIC(#)", "CITY(#)", "LYON(#)", "POS(#,#)"};
        const std::string form = kCalls[Below(static_cast<int>(std::size(kCalls)))];
        std::string text;
        for (char c : form) text += c == '#' ? (depth > 0 ? Expression(depth) : Operand()) : std::string(1, c);
        return text;
    }

    std::mt19937 random_;
};

// What one evaluation gave: a value, or an error's type and message.
struct Outcome {
    // A failed outcome leaves value at its default.
    bool failed = false;
    std::string error;
    Variant value;

    bool operator==(const Outcome& o) const {
        // Failures compare only type and message, and successes only value, so whatever sits in
        // the unused part never matters.
        return failed == o.failed && (failed ? error == o.error : value == o.value);
    }
};

// GoogleTest finds this overload by argument lookup, so PrintToString shows an outcome in failure
// messages.
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.failed ? "error " + o.error : DebugString(o.value));
}

template <class F>
Outcome OutcomeOf(F&& evaluate) {
    Outcome out;
    try {
        out.value = evaluate();
    } catch (const Exception& e) {
        out.failed = true;
        // Two errors match only when both the exception's type name and its message agree.
        // Exceptions not derived from Exception are not caught and fail the test.
        out.error = std::string(typeid(e).name()) + ": " + e.Message();
    }
    return out;
}

// The table's records read as the converter reads them: each record loaded, the cells of both
// glue objects' rows pending, each decoded when a filter first reads it.
class FilterPaths : public testing::Test {
protected:
    void SetUp() override {
        // The count taken before the two additions lets TearDown remove exactly those two.
        functions_ = ParserFunctions().Count();
        ParserFunctions().AddFunction("DOUBLE(X)=X*2");
        ParserFunctions().AddFunction("LYON=3");
        // The process id in the folder name keeps concurrent runs of the test apart.
        folder_ = std::filesystem::temp_directory_path() / ("quillex-filter-paths-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "t.adt").string();
        // The fixed seed writes the same 41 records on every run: one record with every field
        // Null, then 40 drawn ones.
        Generator g(2024);
        std::vector<RecordSpec> records;
        records.push_back(RecordSpec{std::vector<Cell>(kFields.size())});  // every field Null
        for (int r = 0; r < 40; ++r) {
            RecordSpec record;
            for (const FieldSpec& f : kFields) record.values.push_back(g.Value(f));
            records.push_back(std::move(record));
        }
        WriteTable(path_, kFields, records);
        stream_ = TFileStream::OpenRead(path_);
        // With LoadOnDemand, records come one at a time through LoadRecord, which Load calls.
        reader_.LoadOnDemand = true;
        reader_.FileName = path_;
        reader_.LoadRowStatuses = TQziRowStatuses{rsNormal};
        reader_.LoadFromStream(*stream_);
        // Each glue object decodes into a row of its own with one cell per field, so the two paths
        // share no decoded cell.
        for (TSpreadSheetRow* row : {&fastRow_, &generalRow_}) {
            for (int32_t i = 0; i < reader_.FieldCount(); ++i) row->Cells.push_back(std::make_unique<TQziCell>());
        }
        fast_.Reader = &reader_;
        fast_.RowBuffer = &fastRow_;
        general_.Reader = &reader_;
        general_.RowBuffer = &generalRow_;
        // Only general_ takes the general path, and fast_ keeps the default.
        general_.FilterGeneralPath = true;
    }
    void TearDown() override {
        while (ParserFunctions().Count() > functions_) ParserFunctions().DeleteFunction(ParserFunctions().Count() - 1);
        // fast_ and general_ are declared before reader_, so they are destroyed after it. Their
        // pointers to it are cleared here.
        fast_.Reader = nullptr;
        general_.Reader = nullptr;
        // The stream is closed before its folder is removed.
        stream_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Loads record r for both glue objects; false when it is not delivered.
    bool Load(int64_t r) {
        if (reader_.LoadRecord(r) != TAdtRecordState::Delivered) return false;
        for (TSpreadSheetRow* row : {&fastRow_, &generalRow_})
            for (auto& cell : row->Cells) cell->FormatIndex = kCellPendingDecode;
        return true;
    }

    // Evaluates text on every record both ways; returns whether its fast tree specialised any
    // node (false also when the text does not parse).
    bool CompareOnEveryRecord(const std::string& text) {
        SCOPED_TRACE("filter " + text);
        for (int64_t r = 0; r < reader_.RecordCount(); ++r) {
            if (!Load(r)) continue;
            SCOPED_TRACE("record " + std::to_string(r));
            // Four evaluations per record: the value and the holds answer, each by both paths.
            // FilterHolds is wrapped in a Boolean so that its errors are caught and compared the
            // same way.
            const Outcome fast = OutcomeOf([&] { return fast_.EvaluateFilter(text); });
            const Outcome general = OutcomeOf([&] { return general_.EvaluateFilter(text); });
            const Outcome fastHolds = OutcomeOf([&] { return Variant::Boolean(fast_.FilterHolds(text)); });
            const Outcome generalHolds = OutcomeOf([&] { return Variant::Boolean(general_.FilterHolds(text)); });
            if (!(fast == general) || !(fastHolds == generalHolds)) {
                ADD_FAILURE() << "fast " << testing::PrintToString(fast) << " / general "
                              << testing::PrintToString(general) << "; holds: fast "
                              << testing::PrintToString(fastHolds) << " / general "
                              << testing::PrintToString(generalHolds);
                // The first disagreement ends this filter, so one bad filter yields one failure
                // and not one per record.
                return false;
            }
        }
        // The general path must never build a fast tree.
        EXPECT_EQ(general_.CompiledFilter() ? general_.CompiledFilter()->CompiledFastTree() : nullptr, nullptr);
        const TQziParser* compiled = fast_.CompiledFilter();
        const TFastTree* tree = compiled != nullptr ? compiled->CompiledFastTree() : nullptr;
        // Looked at after the records are done. For example, a tree of 11 nodes with none general
        // counts as specialised.
        return tree != nullptr && tree->GeneralNodeCount() < tree->NodeCount();
    }

    TRunGlue fast_;
    TRunGlue general_;

private:
    int functions_ = 0;
    std::filesystem::path folder_;
    std::string path_;
    std::unique_ptr<TFileStream> stream_;
    TADT reader_;
    TSpreadSheetRow fastRow_;
    TSpreadSheetRow generalRow_;
};

TEST_F(FilterPaths, GeneratedFiltersGiveTheSameValuesAndErrorsBothWays) {
    Generator g(19);
    int specialised = 0;
    // Over half of the 2500, that is more than 1250, must be specialised.
    const int filters = 2500;
    // The loop stops at the first failure so that the output stays readable.
    for (int i = 0; i < filters && !HasFailure(); ++i) {
        if (CompareOnEveryRecord(g.Filter())) ++specialised;
    }
    // The comparison means something only when the fast trees did specialise most filters.
    EXPECT_GT(specialised, filters / 2);
}

TEST_F(FilterPaths, HandWrittenFiltersGiveTheSameValuesAndErrorsBothWays) {
    const char* const texts[] = {
        "(CITY=Paris)AND(PRICE>5000)AND(QTY<30000)", "(city=Paris)AND([PRICE]>5000)", "CITY=\"Paris\"",
        "LOGIC=1", "LOGIC=\"1\"", "LOGIC", "NOT LOGIC", "UNK", "UNK=\"\"", "NUM>100", "NUMINT>100", "NUM=NUMINT",
        "BORN>\"1/2/2020\"", "BORN>STAMP", "AT<0.5", "STAMP-BORN", "FEE>MONEY", "MONEY>5", "SERIAL>5", "SERIAL=ROWV",
        "CITY>5", "5<CITY", "CI=paris", "WIDE=Paris", "WIDE>WVAR", "WMEMO", "NOTE=Paris", "BIN>\"a\"",
        "CDATE=BORN", "RAW=T23", "T24+T25", "YEAR=YEAR", "YEAR(BORN)>2000", "LEVEL/0", "QTY/LEVEL", "QTY!",
        "PRICE^2>1e300", "ID AND QTY", "ID OR LOGIC", "(QTY>1)AND(CITY>1)", "Lyon=3", "PI<QTY", "SUBSTITUTE",
        "SUBSTITUTE(CITY,\"Paris;Lyon\",\"P;L\")=P", "[[QTY]]", "DOUBLE(QTY)>QTY", "IIF(QTY>30000,CITY,NUM)",
        "COALESCE(NOTE,CITY)", "MAX(QTY,LEVEL)", "MIN(NUM,QTY)", "COUNT(QTY,QTY)", "1e400>QTY", "QTY=-5",
    };
    // The return values are ignored: these texts only have to agree both ways.
    for (const char* text : texts) CompareOnEveryRecord(text);
}

TEST_F(FilterPaths, TheBenchmarkFilterIsSpecialisedThroughout) {
    const std::string text = "(CITY=Paris)AND(PRICE>5000)AND(QTY<30000)";
    EXPECT_TRUE(CompareOnEveryRecord(text));
    ASSERT_NE(fast_.CompiledFilter(), nullptr);
    const TFastTree* tree = fast_.CompiledFilter()->CompiledFastTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GeneralNodeCount(), 0);
    // Three comparisons of a field with a constant, at three nodes each, joined by two ANDs, make
    // 11 nodes.
    EXPECT_EQ(tree->NodeCount(), 11);
}

}  // namespace
}  // namespace qz
