// The index file reader: tags read back from index files the test-side writer builds, the
// writer's own bytes checked against a file written out by hand, and damaged or unknown files
// refused with their exact messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AdtTestSupport.h"
#include "IndexBuilder.h"
#include "adt/AdtIndex.h"

namespace qz::tablebuilder {
namespace {

// Wraps the bytes in a memory stream and hands it to ReadAdtIndex with the name the reader puts in
// its messages; the default "t.adi" is the name the message prefixes kDamaged, kUnsupported and
// kUnreadable expect.
AdtIndexFile Read(const std::string& bytes, const std::string& name = "t.adi") {
    TMemoryStream stream(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return ReadAdtIndex(stream, name);
}

// The message the reader refuses the bytes with; empty when it reads them.
std::string Refusal(const std::string& bytes) {
    // Only EQziIndexException is turned into a message; any other exception leaves this helper and
    // fails the test that called it.
    try {
        Read(bytes);
    } catch (const EQziIndexException& e) {
        return e.Message();
    }
    // Reached only when the read succeeded, so a file the reader wrongly accepts shows up as an
    // empty message next to the expected one.
    return {};
}

// A tag as the reader reports it, all of it, for comparing whole lists.
struct Expected {
    // Fields follow the order of the brace lists in the tests, so each expected tag reads left to
    // right as name, expression, condition, key length, unique, descending, options, pad, header
    // page, root page, skip kind and reason.
    std::string name, expression, condition;
    uint16_t keyLength;
    bool unique, descending;
    // The option byte exactly as the reader reports it, and the pad byte that fills keys shorter
    // than the key length.
    uint8_t options, pad;
    // Page numbers: the tag's header page and the root page of its key tree.
    uint32_t header, root;
    TAdtTagSkip skip;
    std::string reason;
};

// Compares the lists position by position, so the expected list must be in the order the reader
// returns its tags. The ASSERT on the sizes returns at once on a mismatch, so the loop never
// indexes past either list.
void ExpectTags(const AdtIndexFile& file, const std::vector<Expected>& expected) {
    ASSERT_EQ(file.Tags.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Labels every failure below with the index of the tag being compared.
        SCOPED_TRACE("tag " + std::to_string(i));
        const AdtIndexTag& t = file.Tags[i];
        const Expected& e = expected[i];
        EXPECT_EQ(t.Name, e.name);
        EXPECT_EQ(t.Expression, e.expression);
        EXPECT_EQ(t.Condition, e.condition);
        EXPECT_EQ(t.KeyLength, e.keyLength);
        EXPECT_EQ(t.Unique, e.unique);
        EXPECT_EQ(t.Descending, e.descending);
        EXPECT_EQ(t.Options, e.options);
        EXPECT_EQ(t.PadByte, e.pad);
        EXPECT_EQ(t.HeaderPage, e.header);
        EXPECT_EQ(t.RootPage, e.root);
        EXPECT_EQ(t.Skip, e.skip);
        EXPECT_EQ(t.SkipReason, e.reason);
    }
}

// An index of two tags over a table of an Integer, a 10-character field and a Date, with two
// records: every byte of the file written out (the bytes not listed are zero).
TEST(AdtIndexWriter, TwoTagFileByteForByte) {
    // Eight key bytes each; appended to the 10-byte padded "ACME      " they make the 18-byte keys
    // that match CUSTDATE's key length of 18.
    const std::string date1 = Hex("C1 42 C5 69 80 00 00 00");
    const std::string date2 = Hex("C1 42 C5 70 80 00 00 00");
    // Each spec gives name, expression, key length, unique, descending, FOR condition, pad byte,
    // an option byte override (nullopt here), then the keys with their record numbers.
    const IndexImage image = BuildIndex({
        {"ORDNUM", "F1", 8, true, false, "", 0x00, std::nullopt,
         {{Hex("BF F0"), 1}, {Hex("C0"), 2}}},
        {"CUSTDATE", "UPPER(F2);F3", 18, false, true, "", 0x00, std::nullopt,
         {{"ACME      " + date1, 1}, {"ACME      " + date2, 2}}},
    });

    // Nine pages of 512 bytes, 4608 in all: pages 0-2 are the file's own (file header,
    // expressions, directory) and each of the two tags takes three more (header, expression, key
    // tree), 3 + 2 x 3 = 9.
    std::string expected(9 * 512, '\0');
    // Offsets are from the start of the file, so page n begins at n x 512: page 2 at 0x400, page 3
    // at 0x600, page 6 at 0xC00.
    const std::vector<std::pair<size_t, std::string>> listed = {
        {0x000, "02 00 00 00"}, {0x008, "01 00 00 00"}, {0x00C, "80 00"}, {0x00E, "60"}, {0x00F, "20"},
        {0x010, "00 04"}, {0x1FA, "01 00"}, {0x1FE, "01 00"},
        // page 2: the tag directory
        {0x400, "03 00"}, {0x402, "02 00"}, {0x404, "FF FF FF FF"}, {0x408, "FF FF FF FF"}, {0x40C, "CE 01"},
        {0x40E, "FF FF FF FF"}, {0x412, "FF"}, {0x413, "FF"}, {0x414, "20"}, {0x415, "08"}, {0x416, "08"},
        {0x417, "06"}, {0x418, "06 00 00 00 00 78"}, {0x41E, "03 00 00 00 00 7A"},
        {0x5F2, "4F 52 44 4E 55 4D"}, {0x5F8, "43 55 53 54 44 41 54 45"},
        // page 3: ORDNUM's header; page 4 its expression; page 5 its key tree
        {0x600, "05 00 00 00"}, {0x60C, "08 00"}, {0x60E, "61"}, {0x60F, "00"}, {0x610, "00 04"},
        {0x7F6, "00 00"}, {0x7FA, "01 00"}, {0x7FE, "03 00"}, {0x800, "46 31 00"}, {0x803, "00"},
        {0xA00, "03 00"}, {0xA02, "02 00"}, {0xA04, "FF FF FF FF FF FF FF FF"}, {0xA0C, "DF 01"},
        {0xA0E, "FF FF 00 00"}, {0xA12, "0F 0F"}, {0xA14, "10 04 04 03"}, {0xA18, "01 00 60"},
        {0xA1B, "02 00 70"}, {0xBFD, "C0"}, {0xBFE, "BF F0"},
        // page 6: CUSTDATE's header; page 7 its expression; page 8 its key tree
        {0xC00, "08 00 00 00"}, {0xC0C, "12 00"}, {0xC0E, "60"}, {0xC0F, "00"}, {0xC10, "00 04"},
        {0xDF6, "01 00"}, {0xDFA, "01 00"}, {0xDFE, "0D 00"},
        {0xE00, "55 50 50 45 52 28 46 32 29 3B 46 33 00"}, {0xE0D, "00"},
        {0x1000, "03 00"}, {0x1002, "02 00"}, {0x1004, "FF FF FF FF FF FF FF FF"}, {0x100C, "D1 01"},
        {0x100E, "FF 3F 00 00"}, {0x1012, "1F 1F"}, {0x1014, "0E 05 05 03"}, {0x1018, "01 00 18"},
        {0x101B, "02 40 1B"}, {0x11EF, "70 80"}, {0x11F1, "41 43 4D 45 20 20 20 20 20 20 C1 42 C5 69 80"},
    };
    // Hex drops the blanks, so each run replaces as many bytes as it lists rather than as many
    // characters as its text has.
    for (const auto& [offset, bytes] : listed) expected.replace(offset, Hex(bytes).size(), Hex(bytes));
    // The size is checked first so that the byte loop can index both strings.
    ASSERT_EQ(image.bytes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Stops at the first differing byte and names its offset; the casts make bytes above 0x7F
        // print as numbers instead of characters.
        ASSERT_EQ(static_cast<uint8_t>(image.bytes[i]), static_cast<uint8_t>(expected[i])) << "at offset " << i;
    }
    // Header pages follow the order the tags were made, not name order: ORDNUM gets page 3 and
    // CUSTDATE page 6, three pages apart.
    EXPECT_EQ(image.tagHeaders, (std::vector<uint32_t>{3, 6}));
    EXPECT_EQ(image.directoryLeaves, (std::vector<uint32_t>{2}));

    // Read back in name order, not in the order the tags were made.
    const AdtIndexFile file = Read(image.bytes);
    // The root page is the header page plus two in both tags (6 to 8, 3 to 5), and the unique
    // ORDNUM is reported with options 0x61 where CUSTDATE has 0x60.
    ExpectTags(file, {
                         {"CUSTDATE", "UPPER(F2);F3", "", 18, false, true, 0x60, 0x00, 6, 8, TAdtTagSkip::None, ""},
                         {"ORDNUM", "F1", "", 8, true, false, 0x61, 0x00, 3, 5, TAdtTagSkip::None, ""},
                     });
    // The free-byte counts the writer stores agree with its leaves, so nothing is warned about.
    EXPECT_TRUE(file.Warnings.empty());
}

// Tags of every kind the reader reports, read back with all their properties; the ones a caller
// must not turn into a plain index carry the reason.
TEST(AdtIndexReader, EveryKindOfTag) {
    // Header pages are handed out in the order of this list, three apart from page 3: BYCODE 3,
    // UPNAME 6, NEWEST 9 and so on to FOR BIT 27. Specs that leave out the pad byte come back with
    // 0x20.
    const IndexImage image = BuildIndex({
        {"BYCODE", "F1;F2", 30},
        {"UPNAME", "UPPER(F2)", 20},
        {"NEWEST", "F3", 8, false, true, "", 0x00},
        {"ID", "F4", 8, true, false, "", 0x00},
        {"ACTIVE", "F2", 20, true, false, "F5 > 0"},
        {"ORDER", "F6", 10},
        {"ORDER DATE", "F6;F3", 18, false, false, "", 0x00},
        {"ODD BITS", "F1", 10, false, false, "", 0x20, uint8_t{0xE0}},
        {"FOR BIT", "F1", 10, false, false, "", 0x20, uint8_t{0x68}},
    });
    const AdtIndexFile file = Read(image.bytes);
    // Three ways to be skipped appear here: a FOR condition text (ACTIVE), the option byte 0x68
    // with no condition text (FOR BIT), and 0xE0, of which the reader names only 0x80 as unknown
    // (ODD BITS). A skipped tag still carries all its other properties.
    ExpectTags(file, {
        {"ACTIVE", "F2", "F5 > 0", 20, true, false, 0x61, 0x20, 15, 17, TAdtTagSkip::Condition,
         "the tag \"ACTIVE\" has the FOR condition F5 > 0"},
        {"BYCODE", "F1;F2", "", 30, false, false, 0x60, 0x20, 3, 5, TAdtTagSkip::None, ""},
        {"FOR BIT", "F1", "", 10, false, false, 0x68, 0x20, 27, 29, TAdtTagSkip::Condition,
         "the tag \"FOR BIT\" is marked as having a FOR condition"},
        {"ID", "F4", "", 8, true, false, 0x61, 0x00, 12, 14, TAdtTagSkip::None, ""},
        {"NEWEST", "F3", "", 8, false, true, 0x60, 0x00, 9, 11, TAdtTagSkip::None, ""},
        {"ODD BITS", "F1", "", 10, false, false, 0xE0, 0x20, 24, 26, TAdtTagSkip::UnknownOptions,
         "the tag \"ODD BITS\" has option bits this reader does not know (0x80)"},
        {"ORDER", "F6", "", 10, false, false, 0x60, 0x20, 18, 20, TAdtTagSkip::None, ""},
        {"ORDER DATE", "F6;F3", "", 18, false, false, 0x60, 0x00, 21, 23, TAdtTagSkip::None, ""},
        {"UPNAME", "UPPER(F2)", "", 20, false, false, 0x60, 0x20, 6, 8, TAdtTagSkip::None, ""},
    });
    // Skipped tags are reported through Skip and SkipReason, not as warnings.
    EXPECT_TRUE(file.Warnings.empty());
}

// A name that continues another with a space: the shared prefix stops where the shorter name's
// padding begins, so the longer one keeps its space among its stored bytes.
TEST(AdtIndexReader, NameThatExtendsAnotherWithASpace) {
    // "ORDER" sorts before "ORDER DATE", so the longer name is the entry that shares bytes with
    // the shorter one.
    const IndexImage image = BuildIndex({{"ORDER", "F1", 10}, {"ORDER DATE", "F1;F2", 18}});
    // Entry 1: page 6, shares 5 bytes, 118 spaces cut: " DATE" stored just below "ORDER".
    EXPECT_EQ(image.bytes.substr(PagePosition(2, 24), 12), Hex("03 00 00 00 00 7B 06 00 00 00 05 76"));
    // Key bytes are stored downward from the end of the page: "ORDER" takes the last 5 bytes and "
    // DATE" the 5 below them, so the 10 bytes start at 502 and end at 512.
    EXPECT_EQ(image.bytes.substr(PagePosition(2, 502), 10), " DATEORDER");
    // The reader rebuilds "ORDER DATE" from the 5 shared bytes of the entry before it and the 5
    // stored ones.
    const AdtIndexFile file = Read(image.bytes);
    ASSERT_EQ(file.Tags.size(), 2u);
    EXPECT_EQ(file.Tags[0].Name, "ORDER");
    EXPECT_EQ(file.Tags[1].Name, "ORDER DATE");
    EXPECT_EQ(file.Tags[1].Expression, "F1;F2");
}

// Thirty names sharing 14 or 15 leading bytes in one directory leaf: 47 key bytes stored for
// them, so 488 - 30 x 6 - 47 = 261 bytes are free.
TEST(AdtIndexReader, ManyTagsInOnePrefixCompressedLeaf) {
    std::vector<TagSpec> tags;
    for (int i = 0; i < 30; ++i) {
        // Numbers are padded to two digits so that name order equals creation order; "CUSTOMER
        // NAME " is 14 bytes, so neighbours share 14 bytes, or 15 when their tens digit agrees.
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        tags.push_back({"CUSTOMER NAME " + n, "UPPER(F" + std::to_string(i + 1) + ")", 40});
    }
    const IndexImage image = BuildIndex(tags);
    // 3 pages of the file's own plus 3 pages for each of the 30 tags: 3 + 90 = 93.
    EXPECT_EQ(image.bytes.size(), 93u * 512);
    // The free count is stored low byte first: 0x05 + 0x01 x 256 = 261.
    EXPECT_EQ(image.bytes.substr(PagePosition(2, 12), 2), Hex("05 01"));  // 261 free
    const AdtIndexFile file = Read(image.bytes);
    ASSERT_EQ(file.Tags.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        EXPECT_EQ(file.Tags[i].Name, "CUSTOMER NAME " + n);
        EXPECT_EQ(file.Tags[i].Expression, "UPPER(F" + std::to_string(i + 1) + ")");
        // Since name order equals creation order here, tag i has its header at 3 + 3 x i, e.g.
        // page 90 for the last one.
        EXPECT_EQ(file.Tags[i].HeaderPage, static_cast<uint32_t>(3 + 3 * i));
        EXPECT_EQ(file.Tags[i].KeyLength, 40);
    }
    EXPECT_TRUE(file.Warnings.empty());
}

// A directory with an interior root over three leaves: the tags come back in name order across
// the leaves.
TEST(AdtIndexReader, DirectoryWithInteriorRoot) {
    // Seven tags in leaves of three make three leaves (3, 3 and 1 entries) under a root in page 2,
    // so the directory fills pages 2-5 and the first tag made, "G", gets its header at page 6.
    const IndexImage image = BuildIndex({{"G", "F7", 8}, {"B", "F2", 8}, {"E", "F5", 8}, {"A", "F1", 8},
                                         {"F", "F6", 8}, {"C", "F3", 8}, {"D", "F4", 8}},
                                        {.directoryLeafEntries = 3});
    // The leaves follow the root, in name order.
    EXPECT_EQ(image.directoryLeaves, (std::vector<uint32_t>{3, 4, 5}));
    // The root's second entry: "F" padded, then its tag header (page 18) and the child (page 4).
    EXPECT_EQ(image.bytes.substr(PagePosition(2, 12 + 136), 1), "F");
    // Interior entries are 136 bytes: 128 key bytes, then two 4-byte page numbers stored high byte
    // first, where the leaf fields are low byte first.
    EXPECT_EQ(image.bytes.substr(PagePosition(2, 12 + 136 + 128), 8), Hex("00 00 00 12 00 00 00 04"));
    const AdtIndexFile file = Read(image.bytes);
    std::vector<std::pair<std::string, uint32_t>> got;
    // Pairs each tag's name and expression with its header page, so one comparison checks order,
    // contents and pages together.
    for (const AdtIndexTag& t : file.Tags) got.emplace_back(t.Name + " " + t.Expression, t.HeaderPage);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, uint32_t>>{
                       {"A F1", 15}, {"B F2", 9}, {"C F3", 21}, {"D F4", 24}, {"E F5", 12}, {"F F6", 18}, {"G F7", 6}}));
}

// A leaf whose free-byte count disagrees with its contents is read, with a warning.
TEST(AdtIndexReader, WrongFreeCountIsOnlyAWarning) {
    // Overwrites the free-byte count of the directory leaf in page 2 with 400.
    const IndexImage image = BuildIndex({{"ID", "F1", 8, true, false, "", 0x00}},
                                        {.patches = {{PagePosition(2, 12), Le16(400)}}});
    const AdtIndexFile file = Read(image.bytes);
    ASSERT_EQ(file.Tags.size(), 1u);
    EXPECT_EQ(file.Tags[0].Name, "ID");
    // One entry of 6 bytes and the 2 key bytes of "ID" leave 488 - 6 - 2 = 480 bytes free.
    EXPECT_EQ(file.Warnings,
              (std::vector<std::string>{"The index file \"t.adi\": the leaf in page 2 counts 400 free bytes, but 480 are free."}));
}

TEST(AdtIndexReader, ReadsAFileByItsPath) {
    TempDir dir;
    const std::string path = dir.File("orders.adi");
    // Writes the index to disk so that ReadAdtIndexFile reads it by path.
    BuildIndex({{"ID", "F1", 8, true, false, "", 0x00}}).Save(path);
    const AdtIndexFile file = ReadAdtIndexFile(path);
    ASSERT_EQ(file.Tags.size(), 1u);
    EXPECT_EQ(file.Tags[0].Expression, "F1");

    // A one-tag file is 6 pages, 3072 bytes; the extra "x" makes 3073, which is not a multiple of
    // 512.
    WriteBytes(path, BuildIndex({{"ID", "F1", 8}}).bytes + "x");
    try {
        ReadAdtIndexFile(path);
        ADD_FAILURE() << "read a damaged file";
    } catch (const EQziFileException& e) {
        EXPECT_EQ(e.Message(), "The index file \"" + path + "\" is damaged: its size of 3073 bytes is not a multiple of 512.");
    }
    // A path with no file behind it fails while opening, before anything is read.
    EXPECT_THROW(ReadAdtIndexFile(dir.File("none.adi")), EFOpenError);
}

// Damaged, unknown and unreadable files, each refused with its message. The files are built
// from one tag (pages 0-2 file header, its expressions, the directory; 3-5 the tag) or from the
// tags the case names, then patched.
struct DamageCase {
    // The label SCOPED_TRACE attaches to failures of this case.
    const char* what;
    std::vector<TagSpec> tags;
    IndexOptions options;
    std::function<void(std::string&)> change;  // applied after the patches, when set
    // The complete text Refusal must return for the damaged bytes.
    std::string message;
};

// One unique tag with the pad byte 0x00: pages 3-5 in a 6-page file.
std::vector<TagSpec> OneTag() { return {{"ID", "F1", 8, true, false, "", 0x00}}; }
// Tags that differ only by name, each with expression F1 and key length 8; each one adds three
// pages.
std::vector<TagSpec> Tags(std::initializer_list<const char*> names) {
    std::vector<TagSpec> tags;
    for (const char* n : names) tags.push_back({n, "F1", 8});
    return tags;
}
// Options that only overwrite bytes, with the directory built the default way.
IndexOptions Patched(std::vector<Patch> patches) { return {.patches = std::move(patches)}; }

// A single NUL byte, used to zero one field of a leaf entry.
const std::string kZero(1, '\0');
const std::string kDamaged = "The index file \"t.adi\" is damaged: ";
const std::string kUnsupported = "The index file \"t.adi\" has a page layout this reader does not support: ";
const std::string kUnreadable = "The index file \"t.adi\" is unreadable (possibly encrypted): ";

TEST(AdtIndexReader, DamagedFilesAreRefused) {
    // Directory entries are 6 bytes from byte 24 of page 2, so entry 1 starts at 30; within an
    // entry byte 4 counts shared bytes and byte 5 cut bytes (28, 29, 35 below). Worked sizes: 3072
    // + 100 = 3172 bytes; 82 entries need 82 x 6 = 492 bytes, more than a leaf's 488; 4 interior
    // entries need 4 x 136 = 544, more than a page; a header moved to page 5 puts its expression
    // at page 6, past the 6-page file.
    const std::vector<DamageCase> cases = {
        {"empty file", OneTag(), {}, [](std::string& b) { b.clear(); }, kDamaged + "the file is empty."},
        {"size not a multiple of 512", OneTag(), {}, [](std::string& b) { b.append(100, '\0'); },
         kDamaged + "its size of 3172 bytes is not a multiple of 512."},
        {"only half a page", OneTag(), {}, [](std::string& b) { b.resize(256); },
         kDamaged + "its size of 256 bytes is not a multiple of 512."},
        {"directory key length", OneTag(), Patched({{PagePosition(0, 12), Le16(100)}}), nullptr,
         kUnsupported + "the tag directory's key length is 100, not 128."},
        {"page size field", OneTag(), Patched({{PagePosition(0, 18), Le16(1024)}}), nullptr,
         kUnsupported + "page 0 gives a page size of 1024."},
        {"unknown option bit in the file header", OneTag(), Patched({{PagePosition(0, 14), "\xE0"}}), nullptr,
         kUnsupported + "page 0 has the unknown option bits 0x80."},
        {"directory root beyond the file", OneTag(), Patched({{PagePosition(0, 0), Le32(7)}}), nullptr,
         kDamaged + "page 7 lies beyond the end of the file."},
        {"directory root is the file header", OneTag(), Patched({{PagePosition(0, 0), Le32(0)}}), nullptr,
         kDamaged + "page 0 is reached twice."},
        {"tag header beyond the file", OneTag(), Patched({{PagePosition(2, 24), Le32(4000000000u)}}), nullptr,
         kDamaged + "page 4000000000 lies beyond the end of the file."},
        {"expression page beyond the file", OneTag(), Patched({{PagePosition(2, 24), Le32(5)}}), nullptr,
         kDamaged + "page 6 lies beyond the end of the file."},
        {"two tags share a header", Tags({"A", "B"}), Patched({{PagePosition(2, 30), Le32(3)}}), nullptr,
         kDamaged + "page 3 is reached twice."},
        {"root not marked as a root", OneTag(), Patched({{PagePosition(2, 0), Le16(2)}}), nullptr,
         kUnsupported + "the root node in page 2 has the attributes 2."},
        {"node attributes outside 0..3", OneTag(), Patched({{PagePosition(2, 0), Le16(0x107)}}), nullptr,
         kUnreadable + "page 2 has the node attributes 0x0107."},
        {"more entries than a leaf holds", OneTag(), Patched({{PagePosition(2, 2), Le16(82)}}), nullptr,
         kUnsupported + "the leaf in page 2 holds 82 entries of 6 bytes."},
        {"mask disagrees with its bit count", OneTag(), Patched({{PagePosition(2, 18), "\x7F"}}), nullptr,
         kUnsupported + "the leaf in page 2 has masks that disagree with its bit counts."},
        {"entries wider than 8 bytes", OneTag(), Patched({{PagePosition(2, 23), "\x09"}}), nullptr,
         kUnsupported + "the leaf in page 2 has entries of 9 bytes with 32, 8 and 8 bits."},
        {"more bits than an entry has", OneTag(), Patched({{PagePosition(2, 23), "\x05"}}), nullptr,
         kUnsupported + "the leaf in page 2 has entries of 5 bytes with 32, 8 and 8 bits."},
        {"first entry with dup not 0", OneTag(), Patched({{PagePosition(2, 28), "\x03"}}), nullptr,
         kDamaged + "entry 0 in page 2 shares 3 bytes with a key before it."},
        {"entry cutting more than its key", Tags({"A", "B"}), Patched({{PagePosition(2, 35), "\xFF"}}), nullptr,
         kDamaged + "entry 1 in page 2 cuts 255 bytes from a key of 128."},
        {"key bytes running into the entry table", Tags({"A", "B", "C", "D"}),
         Patched({{PagePosition(2, 29), kZero}, {PagePosition(2, 35), kZero}, {PagePosition(2, 41), kZero},
                  {PagePosition(2, 47), kZero}}),
         nullptr, kDamaged + "the key bytes of entry 3 in page 2 run into the entry table."},
        {"non-printable name", {{"BAD\x01NAME", "F1", 8}}, {}, nullptr,
         kDamaged + "the key of entry 0 in page 2 is not a tag name."},
        {"name of spaces only", {{"   ", "F1", 8}}, {}, nullptr,
         kDamaged + "the key of entry 0 in page 2 is not a tag name."},
        {"name with a byte above 0x7E", Tags({"A", "CAF\xC9"}), {}, nullptr,
         kDamaged + "the key of entry 1 in page 2 is not a tag name."},
        {"tag key length 0", OneTag(), Patched({{PagePosition(3, 12), Le16(0)}}), nullptr,
         kUnreadable + "the tag \"ID\" in page 3 gives a key length of 0."},
        {"tag key length over 240", OneTag(), Patched({{PagePosition(3, 12), Le16(241)}}), nullptr,
         kUnreadable + "the tag \"ID\" in page 3 gives a key length of 241."},
        {"texts larger than their page", OneTag(), Patched({{PagePosition(3, 510), Le16(600)}}), nullptr,
         kDamaged + "the tag \"ID\" in page 3 gives text sizes of 600 and 1 bytes, which do not fit an expression page."},
        {"expression size 0", OneTag(), Patched({{PagePosition(3, 510), Le16(0)}}), nullptr,
         kDamaged + "the tag \"ID\" in page 3 gives text sizes of 0 and 1 bytes, which do not fit an expression page."},
        {"empty expression", OneTag(), Patched({{PagePosition(3, 510), Le16(1)}}), nullptr,
         kUnreadable + "the key expression in page 4 is not printable text."},
        {"expression not text", OneTag(), Patched({{PagePosition(4, 1), "\x9F"}}), nullptr,
         kUnreadable + "the key expression in page 4 is not printable text."},
        {"expression without its NUL", OneTag(), Patched({{PagePosition(4, 2), "X"}}), nullptr,
         kUnreadable + "the key expression in page 4 is not printable text."},
        {"condition not text", {{"ID", "F1", 8, false, false, "F2 = 1"}}, Patched({{PagePosition(4, 5), "\x01"}}),
         nullptr, kUnreadable + "the FOR condition in page 4 is not printable text."},
        {"key-tree root beyond the file", OneTag(), Patched({{PagePosition(3, 0), Le32(77)}}), nullptr,
         kDamaged + "page 77 lies beyond the end of the file."},
        {"key-tree root is the tag header", OneTag(), Patched({{PagePosition(3, 0), Le32(3)}}), nullptr,
         kDamaged + "page 3 is reached twice."},
        {"key-tree root not marked as a root", OneTag(), Patched({{PagePosition(5, 0), Le16(2)}}), nullptr,
         kDamaged + "the key-tree root of the tag \"ID\", page 5, is not marked as a root."},
        {"key-tree root with attributes outside 0..3", OneTag(), Patched({{PagePosition(5, 0), Le16(0x10)}}), nullptr,
         kUnreadable + "page 5 has the node attributes 0x0010."},
        {"cycle through the interior root", Tags({"A", "B", "C", "D"}),
         {.directoryLeafEntries = 2, .patches = {{PagePosition(2, 12 + 136 + 132), Be32(2)}}}, nullptr,
         kDamaged + "page 2 is reached twice."},
        {"cycle between leaves of the directory", Tags({"A", "B", "C", "D"}),
         {.directoryLeafEntries = 2, .patches = {{PagePosition(2, 12 + 136 + 132), Be32(3)}}}, nullptr,
         kDamaged + "page 3 is reached twice."},
        {"child beyond the file", Tags({"A", "B", "C", "D"}),
         {.directoryLeafEntries = 2, .patches = {{PagePosition(2, 12 + 132), Be32(0x01000000)}}}, nullptr,
         kDamaged + "page 16777216 lies beyond the end of the file."},
        {"child marked as a root", Tags({"A", "B", "C", "D"}),
         {.directoryLeafEntries = 2, .patches = {{PagePosition(4, 0), Le16(3)}}}, nullptr,
         kDamaged + "page 4, below the root, is marked as a root."},
        {"interior node with more entries than a page holds", Tags({"A", "B", "C", "D"}),
         {.directoryLeafEntries = 2, .patches = {{PagePosition(2, 2), Le16(4)}}}, nullptr,
         kUnsupported + "the interior node in page 2 holds 4 entries of 136 bytes."},
    };
    // Every case builds its file afresh, so no patch carries over to the next case.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = BuildIndex(c.tags, c.options).bytes;
        // Runs after BuildIndex has applied the case's patches, to cut or lengthen the whole file.
        if (c.change) c.change(bytes);
        // A file the reader accepts gives an empty message, so it fails here like a wrong message
        // does.
        EXPECT_EQ(Refusal(bytes), c.message);
    }
}

}  // namespace
}  // namespace qz::tablebuilder
