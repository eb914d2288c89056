// Encrypted tables: the password area and the password check.
#include <gtest/gtest.h>

#include "AdtTestSupport.h"

namespace qz::tablebuilder {
namespace {

// A one-field, one-record table; an empty password leaves the password area all zero.
TableImage Table(const std::string& password) {
    TableOptions options;
    options.password = password;
    return BuildTable({{"N", aftInteger}}, {RecordSpec{{Cell::Int(5)}}}, options);
}

// Only EQziCryptException with this exact message passes. Any other exception propagates and fails
// the test, and a load that does not throw reaches FAIL.
void ExpectRefused(TADT& reader, TStream& stream) {
    try {
        reader.LoadFromStream(stream);
        FAIL() << "expected the password to be refused";
    } catch (const EQziCryptException& e) {
        EXPECT_STREQ(e.what(), "This file is encrypted but valid password is not specified.");
    }
}

// Restores the shared handler whatever a test does with it.
class Password : public testing::Test {
protected:
    // DefaultPasswordHandler is static and shared by every reader, so it must be reset after each
    // test.
    void TearDown() override { TADT::DefaultPasswordHandler = nullptr; }
};

TEST_F(Password, ZeroAreaNeedsNoPassword) {
    auto stream = StreamOf(Table("").adt);
    TADT reader;
    int asked = 0;
    reader.OnPassword = [&](TADT&, std::string&, bool&) { ++asked; };
    reader.LoadFromStream(*stream);
    EXPECT_FALSE(reader.IsEncrypted());
    EXPECT_EQ(asked, 0);
    // An unencrypted table is read straight from the caller's stream.
    EXPECT_EQ(reader.TableStream(), stream.get());
}

TEST_F(Password, AnyNonZeroByteOfTheAreaMakesTheTableEncrypted) {
    for (int position = 0; position < 20; ++position) {
        TableOptions options;
        // The password area is the 20 bytes from offset 56, and each pass sets exactly one of them
        // to 0x01.
        options.patches = {{56 + position, "\x01"}};
        const TableImage image = BuildTable({{"N", aftInteger}}, {}, options);
        auto stream = StreamOf(image.adt);
        TADT reader;
        reader.Password = "\x01";
        try {
            reader.LoadFromStream(*stream);
        } catch (const EQziCryptException&) {
        }
        EXPECT_TRUE(reader.IsEncrypted()) << position;
    }
}

TEST_F(Password, RightPasswordWithoutHandlerLoadsAndDecodesAsUsual) {
    auto stream = StreamOf(Table("Secret").adt);
    TADT reader;
    reader.Password = "Secret";
    EventLog log;
    log.Attach(reader);
    reader.LoadFromStream(*stream);
    EXPECT_TRUE(reader.IsEncrypted());
    ASSERT_TRUE(reader.ReadRecord(0, 0));
    ASSERT_EQ(log.cells.size(), 1u);
    EXPECT_EQ(log.cells[0].value, Variant::Integer(5));
}

TEST_F(Password, LetterCaseCounts) {
    auto stream = StreamOf(Table("Secret").adt);
    TADT reader;
    reader.Password = "SECRET";
    ExpectRefused(reader, *stream);
    // A refused load leaves no table stream behind.
    EXPECT_EQ(reader.TableStream(), nullptr);
}

TEST_F(Password, MissingPasswordIsRefused) {
    auto stream = StreamOf(Table("x").adt);
    TADT reader;
    ExpectRefused(reader, *stream);
}

TEST_F(Password, TwentyCharacterPasswordHasNoTerminator) {
    auto stream = StreamOf(Table("abcdefghijklmnopqrst").adt);
    TADT reader;
    reader.Password = "abcdefghijklmnopqrst";
    EXPECT_NO_THROW(reader.LoadFromStream(*stream));
    reader.Password = "abcdefghijklmnopqrs";
    // The 19-character prefix is refused, so all 20 bytes are compared and no terminator stops the
    // check early.
    ExpectRefused(reader, *stream);
}

TEST_F(Password, HandlerThatGivesUpIsAskedOnce) {
    auto stream = StreamOf(Table("right").adt);
    TADT reader;
    int asked = 0;
    reader.OnPassword = [&](TADT& sender, std::string& password, bool& cont) {
        EXPECT_EQ(&sender, &reader);
        ++asked;
        password = "wrong";
        // cont = false ends the asking after this answer, and the load is refused.
        cont = false;
    };
    ExpectRefused(reader, *stream);
    EXPECT_EQ(asked, 1);
}

TEST_F(Password, HandlerIsAskedUntilThePasswordMatches) {
    auto stream = StreamOf(Table("third").adt);
    TADT reader;
    const char* answers[] = {"first", "second", "third", "never"};
    int asked = 0;
    // cont is left as given, so the reader keeps asking until an answer matches and stores the
    // matching one in Password.
    reader.OnPassword = [&](TADT&, std::string& password, bool&) { password = answers[asked++]; };
    EXPECT_NO_THROW(reader.LoadFromStream(*stream));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(reader.Password, "third");
}

TEST_F(Password, HandlerIsAskedEvenWhenThePasswordIsAlreadyRight) {
    auto stream = StreamOf(Table("pw").adt);
    TADT reader;
    reader.Password = "pw";
    int asked = 0;
    reader.OnPassword = [&](TADT&, std::string&, bool&) { ++asked; };
    EXPECT_NO_THROW(reader.LoadFromStream(*stream));
    // A handler is asked even when Password already matches.
    EXPECT_EQ(asked, 1);
}

TEST_F(Password, SharedHandlerServesReadersWithoutTheirOwn) {
    auto stream = StreamOf(Table("shared").adt);
    int sharedAsked = 0;
    TADT::DefaultPasswordHandler = [&](TADT&, std::string& password, bool&) {
        ++sharedAsked;
        password = "shared";
    };
    TADT reader;
    // This reader has no OnPassword, so the shared handler is asked.
    EXPECT_NO_THROW(reader.LoadFromStream(*stream));
    EXPECT_EQ(sharedAsked, 1);

    TADT own;
    int ownAsked = 0;
    own.OnPassword = [&](TADT&, std::string& password, bool& cont) {
        ++ownAsked;
        password = "mine";
        cont = false;
    };
    ExpectRefused(own, *stream);
    EXPECT_EQ(ownAsked, 1);
    // A reader with its own handler never falls back to the shared one, even when it refuses the
    // table.
    EXPECT_EQ(sharedAsked, 1);
}

TEST_F(Password, FullLoadReleasesEverythingWhenRefused) {
    auto stream = StreamOf(Table("pw").adt);
    TADT reader;
    reader.LoadOnDemand = false;
    int cells = 0;
    reader.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t, int32_t, int32_t, const Variant&, TAlignment,
                             TQziCellType) { ++cells; };
    ExpectRefused(reader, *stream);
    // A refused full load emits no cell before the refusal.
    EXPECT_EQ(cells, 0);
    EXPECT_EQ(reader.TableStream(), nullptr);
}

}  // namespace
}  // namespace qz::tablebuilder

namespace qz::tablebuilder {
namespace {

// A description load reads header, descriptors and deleted records of an encrypted table
// without asking for its password, and gives no way to read a record.
TEST_F(Password, DescriptionLoadSkipsThePasswordAndReadsNoRecord) {
    TableOptions options;
    options.password = "Secret";
    const TableImage image = BuildTable({{"N", aftInteger}, {"NAME", aftString, 5}},
                                        {RecordSpec{{Cell::Int(5), Cell::Text("a")}},
                                         RecordSpec{{Cell::Int(6), Cell::Text("b")}, true}},
                                        options);
    for (const bool onDemand : {true, false}) {
        SCOPED_TRACE(onDemand);
        auto stream = StreamOf(image.adt);
        TADT reader;
        reader.LoadOnDemand = onDemand;
        int asked = 0;
        // This handler refuses on first call, so any ask during the description load would show in
        // asked.
        reader.OnPassword = [&](TADT&, std::string&, bool& cont) {
            ++asked;
            cont = false;
        };
        int cells = 0;
        reader.OnCellValue = [&](TCustomSpreadSheetFile&, int32_t, int64_t, int32_t, int32_t, const Variant&,
                                 TAlignment, TQziCellType) { ++cells; };
        reader.LoadDescriptionFromStream(*stream);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(reader.IsEncrypted());
        EXPECT_EQ(reader.RecordCount(), 2);
        EXPECT_EQ(reader.RecordsInFile(), 2);
        EXPECT_EQ(reader.DeletedRecords(), std::vector<int64_t>{1});
        EXPECT_EQ(reader.RecordLength(), 14u);
        EXPECT_EQ(reader.FieldName(1), "NAME");
        EXPECT_EQ(reader.FieldType(1), aftString);
        EXPECT_EQ(reader.TableStream(), nullptr);
        // Without a table stream, LoadRecord reports NoTable instead of reading.
        EXPECT_EQ(reader.LoadRecord(0), TAdtRecordState::NoTable);
        EXPECT_EQ(cells, 0);
        // The conversion's load of the same reader still asks, and refuses the table.
        ExpectRefused(reader, *stream);
        // One ask, refused by cont = false, so the description load had asked none.
        EXPECT_EQ(asked, 1);
    }
}

}  // namespace
}  // namespace qz::tablebuilder
