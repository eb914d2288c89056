// Every option of the command line, alone and combined, checked on the whole output file.
#include "ConvertFixture.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::FieldSpec;
using tablebuilder::RecordSpec;

// Adds to the folder fixture one three-field table that the tests of this file share.
class ConvertOptions : public ConvertFixture {
protected:
    // The rows cover a value holding '|', which the qualifier cases below use as their qualifier,
    // a zero integer, and an empty string beside a Null integer, which both come out as empty
    // texts.
    std::string PeopleTable() {
        return Table({{"NAME", aftString, 10}, {"City", aftString, 10}, {"ZIP", aftInteger}},
                     {
                         {{Cell::Text("Ann"), Cell::Text("Paris"), Cell::Int(75001)}},
                         {{Cell::Text("Bob"), Cell::Text("a|b"), Cell::Int(0)}},
                         {{Cell::Text(""), Cell::Text("Lyon"), Cell::Null()}},
                     });
    }
};

// Every case converts the same t.adt afresh, and Convert deletes out.txt before each run, so one
// case's output can never be mistaken for the next one's.
TEST_F(ConvertOptions, EachOptionOnTheWholeFile) {
    const std::string t = PeopleTable();
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {"defaults", {}, "Ann\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"header line", {"/h"}, "NAME\tCity\tZIP\r\nAnn\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"type line alone", {"/F"}, "S\tS\tI\r\nAnn\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"type line after header whatever the order", {"/f", "/H"},
         "NAME\tCity\tZIP\r\nS\tS\tI\r\nAnn\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"flag with extra letters is ignored", {"/hx"}, "Ann\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"delimiter", {"/delimiter=;"}, "Ann;Paris;75001\r\nBob;a|b;0\r\n;Lyon;\r\n"},
        {"delimiter of two characters", {"/delimiter=::"}, "Ann::Paris::75001\r\nBob::a|b::0\r\n::Lyon::\r\n"},
        {"delimiter by code", {"/delimiter=\\44"}, "Ann,Paris,75001\r\nBob,a|b,0\r\n,Lyon,\r\n"},
        {"delimiter code above 255 wraps", {"/delimiter=\\300"}, "Ann,Paris,75001\r\nBob,a|b,0\r\n,Lyon,\r\n"},
        {"NUL delimiter means none", {"/delimiter=\\0"}, "AnnParis75001\r\nBoba|b0\r\nLyon\r\n"},
        {"empty delimiter", {"/delimiter="}, "AnnParis75001\r\nBoba|b0\r\nLyon\r\n"},
        {"qualifier doubles itself, empty values stay empty", {"/qualifier=|", "/h"},
         "|NAME|\t|City|\t|ZIP|\r\n|Ann|\t|Paris|\t|75001|\r\n|Bob|\t|a||b|\t|0|\r\n\t|Lyon|\t\r\n"},
        {"qualifier of two characters", {"/qualifier=<>"}, "<>Ann<>\t<>Paris<>\t<>75001<>\r\n<>Bob<>\t<>a|b<>\t<>0<>\r\n\t<>Lyon<>\t\r\n"},
        {"qualifier by code", {"/qualifier=\\34", "/delimiter=\\44"},
         "\"Ann\",\"Paris\",\"75001\"\r\n\"Bob\",\"a|b\",\"0\"\r\n,\"Lyon\",\r\n"},
        {"NUL qualifier means none", {"/qualifier=\\0"}, "Ann\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"record separator LF", {"/recordseparator=lf"}, "Ann\tParis\t75001\nBob\ta|b\t0\n\tLyon\t\n"},
        {"record separator CR", {"/RecordSeparator=Cr", "/h"}, "NAME\tCity\tZIP\rAnn\tParis\t75001\rBob\ta|b\t0\r\tLyon\t\r"},
        {"CRLF after CR changes nothing", {"/recordseparator=cr", "/recordseparator=crlf"},
         "Ann\tParis\t75001\rBob\ta|b\t0\r\tLyon\t\r"},
        {"fields in table order, any case", {"/h", "/fields=zip;name"}, "NAME\tZIP\r\nAnn\t75001\r\nBob\t0\r\n\t\r\n"},
        {"one field, no delimiter", {"/fields=CITY"}, "Paris\r\na|b\r\nLyon\r\n"},
        {"fields that match nothing", {"/h", "/f", "/fields=nothing"}, "\r\n\r\n\r\n\r\n\r\n"},
        {"empty field list selects all again", {"/fields=zip", "/fields="}, "Ann\tParis\t75001\r\nBob\ta|b\t0\r\n\tLyon\t\r\n"},
        {"field names match whole", {"/fields=zi;cit"}, "\r\n\r\n\r\n"},
    };
    // All cases share this one check, so SCOPED_TRACE adds the case name to any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(t, c.options), c.expected);
    }
}

// The table is only needed so that t.adt exists in the working folder; the returned path is not
// used.
TEST_F(ConvertOptions, OptionsInTheFirstTwoPlaces) {
    PeopleTable();
    // /h is the source path here, and also turns the header line on.
    const RunResult r = RunQuillex({"/h", "t.adt", "out.txt"}, dir_);
    // The missing-source message comes with exit status 0, as in the records tests; the file named
    // "t.adt" is taken as the target, not as the source.
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "Advantage file not found.\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));

}

// The table name and the field name hold blanks, and the qualifier is a double quote, all
// characters a shell would split or strip.
TEST_F(ConvertOptions, QuotedArgumentsWithBlanks) {
    const std::string t = Table({{"First Name", aftString, 12}, {"N", aftInteger}},
                                {{{Cell::Text("Ann Lee"), Cell::Int(3)}}}, {}, "my table");
    // "first name" matches "First Name" whatever the case; with one field selected no delimiter
    // appears, and the header name is qualified like the values.
    EXPECT_EQ(Convert(t, {"/h", "/fields=first name", "/qualifier=\""}), "\"First Name\"\r\n\"Ann Lee\"\r\n");
}

}  // namespace
}  // namespace qz::test
