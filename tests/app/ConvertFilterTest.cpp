// Filters select records end to end: which records are written, and how bad filters end.
#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::RecordSpec;

// Customers builds the shared table. Ids converts it with only the ID field and line-feed
// separators, under the given filter.
class ConvertFilter : public ConvertFixture {
protected:
    // ID, First Name, CITY, ACTIVE (logical), SEX, PRICE (double); record 4 is deleted.
    std::string Customers() {
        // Record 3's null CITY and record 5's null ACTIVE are what the ISNULL cases find.
        return Table({{"ID", aftInteger},
                      {"First Name", aftString, 10},
                      {"CITY", aftString, 10},
                      {"ACTIVE", aftLogical},
                      {"SEX", aftString, 1},
                      {"PRICE", aftDouble}},
                     {
                         {{Cell::Int(1), Cell::Text("Ann"), Cell::Text("Paris"), Cell::Logical(true), Cell::Text("F"),
                           Cell::Double(6000)}},
                         {{Cell::Int(2), Cell::Text("Bob"), Cell::Text("Lyon"), Cell::Logical(false), Cell::Text("M"),
                           Cell::Double(100)}},
                         {{Cell::Int(3), Cell::Text("Cy"), Cell::Null(), Cell::Logical(true), Cell::Text("X"),
                           Cell::Double(5000.5)}},
                         {{Cell::Int(0), Cell::Text("Del"), Cell::Text("Paris"), Cell::Logical(true), Cell::Text("M"),
                           Cell::Double(9000)},
                          true},
                         {{Cell::Int(5), Cell::Text("Eve"), Cell::Text("Paris"), Cell::Null(), Cell::Text("F"),
                           Cell::Double(10)}},
                     });
    }
    // The IDs of the written records, from a conversion with /fields=id.
    std::string Ids(const std::string& table, const std::string& filter, int expectedExit = 0,
                    std::string* console = nullptr) {
        std::string out = Convert(table, {"/fields=id", "/recordseparator=lf", "/where=" + filter}, expectedExit,
                                  console);
        // Each line feed becomes a space, so records 1 and 5 read as "1 5 ".
        for (char& c : out) c = c == '\n' ? ' ' : c;
        return out;
    }
};

// Field names match regardless of case or brackets. Double quotes make text, while the
// single-quoted Paris matches nothing. A logical equals 1 or "0", but not True. AND and OR apply
// left to right: (PRICE>5000 OR CITY=Lyon) AND SEX=M leaves only record 2. SUBSTITUTE gives null
// for keys with no replacement and for values not found.
TEST_F(ConvertFilter, WhichRecordsAreWritten) {
    const std::string t = Customers();
    const struct {
        const char* filter;
        const char* ids;
    } cases[] = {
        {"CITY=Paris", "1 5 "},
        {"city=Paris", "1 5 "},
        {"[CITY]=Paris", "1 5 "},
        {"[First Name]=Bob", "2 "},
        {"CITY=\"Paris\"", "1 5 "},
        {"CITY='Paris'", ""},
        {"CITY<>Paris", "2 3 "},
        {"CITY>Lyon", "1 5 "},
        {"ACTIVE=1", "1 3 "},
        {"ACTIVE=\"0\"", "2 "},
        {"ACTIVE=True", ""},
        {"ISNULL(CITY)", "3 "},
        {"ISNULL(ACTIVE)", "5 "},
        {"(CITY=Paris)AND(PRICE>5000)", "1 "},
        {"(CITY=Lyon)OR(PRICE>5000)", "1 2 3 "},
        {"(PRICE>5000)OR(CITY=Lyon)AND(SEX=M)", "2 "},
        {"SUBSTITUTE(SEX,\"M;F\",\"Male;Female\")=\"Female\"", "1 5 "},
        {"ISNULL(SUBSTITUTE(SEX,\"M;F\",\"Male;Female\"))", "3 "},
        {"SUBSTITUTE(SEX,\"M; F\",\"Male;Female\")=\"Female\"", ""},
        {"SUBSTITUTE(SEX,\"F;M\",\"W\")=\"W\"", "1 5 "},
        {"ISNULL(SUBSTITUTE(SEX,\"M;F\",\"W\"))", "1 3 5 "},
        {"ISNULL(SUBSTITUTE)", "1 2 3 5 "},
        {"SUBSTITUTE(SEX,\"\",\"x\")=\"x\"", ""},
        {"PRICE>PI*1000", ""},
        {"PRICE>(PI*1000)", "1 3 "},
        {"YEAR(GETDATE)>2000", "1 2 3 5 "},
        {"NOW>PRICE", "1 2 3 5 "},
        {"(1/ID)>0", "1 2 3 5 "},
        {"UPPER(SUBSTR(CITY,1,3))=\"PAR\"", "1 5 "},
        {"NOT(ID>2)", "1 2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Ids(t, c.filter), c.ids);
    }
}

// The field named pi is read instead of the constant, so only record 1 (pi = 3) matches. In table
// u, which has no such field, PI is the constant.
TEST_F(ConvertFilter, FieldNamedPiWinsOverTheConstant) {
    const std::string t = Table({{"ID", aftInteger}, {"pi", aftDouble}},
                                {{{Cell::Int(1), Cell::Double(3)}}, {{Cell::Int(2), Cell::Double(3.14)}}});
    EXPECT_EQ(Ids(t, "PI=3"), "1 ");
    const std::string u = Table({{"ID", aftInteger}}, {{{Cell::Int(1)}}}, {}, "u");
    EXPECT_EQ(Ids(u, "PI=3.14"), "1 ");
}

// A deleted record is never evaluated, so it does not advance the generator.
TEST_F(ConvertFilter, RandomDrawsOncePerDeliveredRecord) {
    tablebuilder::TableWriter w(Path("r.adt"), {{"ID", aftInteger}});
    for (int i = 0; i < 200; ++i) w.Add({Cell::Int(i)}, i % 10 == 3);
    w.Finish();
    // The generator starts at 0 in every run and advances once per evaluated record.
    std::string expected;
    uint32_t state = 0;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 3) continue;
        // The same step the filter's generator takes. The draw is the high 32 bits of state * 3,
        // which gives 0, 1 or 2.
        state = state * 134775813u + 1u;
        if (((static_cast<uint64_t>(state) * 3u) >> 32) == 0) expected += std::to_string(i) + " ";
    }
    // The second run gives the same IDs because the generator starts again at 0.
    EXPECT_EQ(Ids(Path("r.adt"), "RANDOM(3)=0"), expected);
    EXPECT_EQ(Ids(Path("r.adt"), "RANDOM(3)=0"), expected);
}

// A filter that does not compile ends the run with exit status 1 and the message on the console.
// The header lines asked for by /h /f are already written by then.
TEST_F(ConvertFilter, FilterThatDoesNotParse) {
    const std::string t = Customers();
    std::string console;
    EXPECT_EQ(Convert(t, {"/h", "/f", "/fields=id", "/where=(CITY=Paris"}, 1, &console), "ID\r\nI\r\n");
    EXPECT_EQ(console, "Compile error: syntax fault.\n");
    EXPECT_EQ(Convert(t, {"/fields=id", "/where=CITY=Paris)"}, 1, &console), "");
    EXPECT_EQ(console, "Compile error: parenthesis mismatch.\n");

    // The same faulty filter raises no error on a table with no records, and the exit status is 0.
    const std::string empty = Table({{"ID", aftInteger}}, {}, {}, "empty");
    EXPECT_EQ(Convert(empty, {"/h", "/where=(CITY=Paris"}, 0, &console), "ID\r\n");
    EXPECT_EQ(console, "");
}

TEST_F(ConvertFilter, FilterValueThatIsNoTruthValue) {
    const std::string t = Customers();
    std::string console;
    // The first record's CITY is the text Paris, which is no truth value.
    EXPECT_EQ(Convert(t, {"/fields=id", "/where=CITY"}, 1, &console), "");
    EXPECT_EQ(console, "Invalid variant type conversion\n");
    // Lines written before the failing record stay in the file.
    EXPECT_EQ(Convert(t, {"/fields=id", "/where=IIF(ID<3,1,CITY)"}, 1, &console), "1\r\n2\r\n");
    EXPECT_EQ(console, "Invalid variant type conversion\n");
}

// Records 1, 2, 3 and 5 pass, since 10/ID is above 1 for each of them.
TEST_F(ConvertFilter, DeletedRecordsAreNeverEvaluated) {
    const std::string t = Customers();
    // The deleted record's ID is 0: evaluating it would divide by zero.
    EXPECT_EQ(Ids(t, "(10/ID)>1"), "1 2 3 5 ");
}

// /filter and /where set the same filter, and the option name is matched regardless of case. The
// later of the two on the command line applies.
TEST_F(ConvertFilter, FilterAndWhereLaterOneWins) {
    const std::string t = Customers();
    EXPECT_EQ(Convert(t, {"/fields=id", "/filter=ID=1", "/where=ID=2"}), "2\r\n");
    EXPECT_EQ(Convert(t, {"/fields=id", "/where=ID=2", "/FILTER=ID=1"}), "1\r\n");
}

}  // namespace
}  // namespace qz::test
