// Hostile inputs end to end: damaged tables, damaged memo files and hostile filters, each run
// through the real quillex. Every run must end with exit status 0 or 1 and the exact message
// of the case, within seconds of CPU time, and without taking more memory than the files or the
// request justify (the child's CPU time and peak resident size are measured by wait4, so the
// machine's load does not count). A run that takes too long on the clock is killed, and fails.
// The crash cases kept from fuzzing (fuzz/regressions/) are replayed here as well.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "ConvertFixture.h"
#include "FilterRecord.h"
#include "FuzzInput.h"

namespace qz::test {
namespace {

using tablebuilder::Cell;
using tablebuilder::DescriptorPatch;
using tablebuilder::Le16;
using tablebuilder::Le32;
using tablebuilder::RecordSpec;
using tablebuilder::TableImage;
using tablebuilder::TableOptions;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
#ifdef NDEBUG
constexpr bool kOptimized = !kSanitized;
#else
constexpr bool kOptimized = false;
#endif

// The CPU time (user and system, of the child alone) a run may take; the sanitizers and
// unoptimized code are slower. Every case needs a small fraction of it; work that grows with
// a header's claims (gigabytes) instead of the file's bytes takes far more.
constexpr double kCpuSecondsAllowed = kOptimized ? 5.0 : 30.0;
// A run still going after this long on the clock is killed (a hang, or a machine so loaded
// that nothing can be measured): its exit status is then that of the signal, and it fails.
constexpr int kKillAfterSeconds = 200;
// Peak resident size allowed where a careless reader or engine would allocate what a header
// or a request claims (gigabytes): the program's own needs, with room for the sanitizers.
constexpr long kRssAllowedKiB = (kSanitized ? 256 : 96) * 1024;

using MeasuredRun = RunResult;

// Standard error may hold warnings about the damage, one line each, and nothing else.
void ExpectOnlyWarnings(const std::string& err) {
    size_t at = 0;
    while (at < err.size()) {
        const size_t end = err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << err;
        EXPECT_EQ(err.compare(at, 9, "Warning: "), 0) << err.substr(at, end - at);
        at = end + 1;
    }
}

// Runs quillex with args in workdir, killed when it runs past kKillAfterSeconds.
MeasuredRun RunMeasured(const std::vector<std::string>& args, const std::string& workdir) {
    return RunQuillex(args, workdir, kKillAfterSeconds);
}

// What a run must give: exit status, console text, and the target's bytes ("<none>" when no
// target may be created).
struct Expected {
    int exitStatus;
    std::string console;
    std::string target;
};

class HostileInput : public ConvertFixture {
protected:
    // Converts source into out.txt with the header and type lines, checks the exact outcome,
    // the time taken and, when boundedMemory, the peak resident size.
    void Check(const std::string& source, const std::vector<std::string>& options, const Expected& expected,
               bool boundedMemory) {
        const std::string target = Path("out.txt");
        std::filesystem::remove(target);
        std::vector<std::string> args = {source, target, "/h", "/f"};
        args.insert(args.end(), options.begin(), options.end());
        const MeasuredRun run = RunMeasured(args, dir_);
        EXPECT_EQ(run.exitStatus, expected.exitStatus) << run.out << run.err;
        EXPECT_EQ(run.out, expected.console);
        ExpectOnlyWarnings(run.err);
        std::string bytes = "<none>";
        ReadWholeFile(target, bytes);
        EXPECT_EQ(bytes, expected.target);
        EXPECT_LT(run.cpuSeconds, kCpuSecondsAllowed) << "CPU seconds";
        if (boundedMemory) {
            EXPECT_LT(run.maxRssKiB, kRssAllowedKiB) << "peak resident size in KiB";
        }
        RecordProperty("seconds", std::to_string(run.seconds));
        RecordProperty("cpu_seconds", std::to_string(run.cpuSeconds));
        RecordProperty("max_rss_kib", std::to_string(run.maxRssKiB));
    }
};

// ---- The table all damaged-table cases start from ----
//
// Fields ID (Integer, record bytes 5-8), NOTE (Memo, 9-16), NAME (String of 6, 17-22);
// RecordLength 23, DataStart 1000, three records, 1069 bytes. Memo file (block size 8):
// header 0-7, "first" at 8-12, "third memo" at 16-25; 26 bytes.

constexpr const char* kHeaderLines = "ID\tNOTE\tNAME\r\nI\tM\tS\r\n";
constexpr const char* kLine0 = "1\tfirst\tann\r\n";
constexpr const char* kLine1 = "2\t\tbob\r\n";
constexpr const char* kLine2 = "3\tthird memo\tcy\r\n";
const std::string kAllLines = std::string(kHeaderLines) + kLine0 + kLine1 + kLine2;
constexpr const char* kDamaged = "The table file is damaged.\n";

std::vector<tablebuilder::FieldSpec> BaseFields() {
    return {{"ID", aftInteger}, {"NOTE", aftMemo}, {"NAME", aftString, 6}};
}

std::vector<RecordSpec> BaseRecords() {
    return {RecordSpec{{Cell::Int(1), Cell::Memo("first"), Cell::Text("ann")}},
            RecordSpec{{Cell::Int(2), Cell::Memo(""), Cell::Text("bob")}},
            RecordSpec{{Cell::Int(3), Cell::Memo("third memo"), Cell::Text("cy")}}};
}

TableImage BaseTable(TableOptions options = {}) {
    return tablebuilder::BuildTable(BaseFields(), BaseRecords(), options);
}

void Put(std::string& bytes, size_t position, const std::string& value) {
    bytes.replace(position, value.size(), value);
}

TEST_F(HostileInput, TheBaseTableConvertsWhole) {
    const TableImage image = BaseTable();
    ASSERT_EQ(image.adt.size(), 1069u);
    ASSERT_EQ(image.adm.size(), 26u);
    image.Save(Path("t.adt"));
    Check(Path("t.adt"), {}, {0, "", kAllLines}, false);
}

// ---- The table file cut at every structural boundary ----

struct CutCase {
    const char* name;
    size_t length;  // bytes of the table file kept
    Expected expected;
};

class TableCut : public HostileInput, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TableCut, EndsAsTheBytesThatRemainSay) {
    TableImage image = BaseTable();
    image.adt.resize(GetParam().length);
    image.Save(Path("t.adt"));
    Check(Path("t.adt"), {}, GetParam().expected, true);
}

const std::string kH = kHeaderLines;
INSTANTIATE_TEST_SUITE_P(
    HostileInput, TableCut,
    ::testing::Values(
        // No header value present: no fields, no records.
        CutCase{"EmptyFile", 0, {0, "", "\r\n\r\n"}},
        CutCase{"BeforeRecordCount", 24, {0, "", "\r\n\r\n"}},
        // Records counted, but RecordLength missing (zero): refused at load, the target empty.
        CutCase{"InsideRecordCount", 25, {1, kDamaged, ""}},
        CutCase{"AfterRecordCount", 28, {1, kDamaged, ""}},
        CutCase{"BeforeRecordLength", 36, {1, kDamaged, ""}},
        // RecordLength present; FieldCount missing (zero); no record in the file.
        CutCase{"AfterRecordLength", 40, {0, "", "\r\n\r\n"}},
        CutCase{"BeforeFieldCount", 358, {0, "", "\r\n\r\n"}},
        // Three fields whose descriptors lie beyond the end: empty fields of type 0.
        CutCase{"AfterFieldCount", 360, {0, "", "\t\t\r\nU\tU\tU\r\n"}},
        CutCase{"HeaderShortByOne", 399, {0, "", "\t\t\r\nU\tU\tU\r\n"}},
        CutCase{"HeaderOnly", 400, {0, "", "\t\t\r\nU\tU\tU\r\n"}},
        CutCase{"InsideFirstDescriptorBeforeType", 528, {0, "", "ID\t\t\r\nU\tU\tU\r\n"}},
        CutCase{"AfterFirstDescriptor", 600, {0, "", "ID\t\t\r\nI\tU\tU\r\n"}},
        CutCase{"InsideLastDescriptor", 935, {0, "", kH}},
        CutCase{"DescriptorsOnly", 1000, {0, "", kH}},
        // Records are written only while they lie wholly in the file.
        CutCase{"FirstRecordAfterOneByte", 1001, {0, "", kH}},
        CutCase{"FirstRecordShortByOne", 1022, {0, "", kH}},
        CutCase{"OneWholeRecord", 1023, {0, "", kH + kLine0}},
        CutCase{"SecondRecordInsideAField", 1040, {0, "", kH + kLine0}},
        CutCase{"TwoWholeRecords", 1046, {0, "", kH + kLine0 + kLine1}},
        CutCase{"LastRecordShortByOne", 1068, {0, "", kH + kLine0 + kLine1}},
        CutCase{"Whole", 1069, {0, "", kAllLines}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The memo file cut, missing or damaged ----

struct MemoCase {
    const char* name;
    std::function<void(TableImage&)> damage;
    Expected expected;
};

class MemoDamage : public HostileInput, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(MemoDamage, MemosHoldOnlyWhatTheMemoFileHas) {
    TableImage image = BaseTable();
    GetParam().damage(image);
    image.Save(Path("t.adt"));
    Check(Path("t.adt"), {}, GetParam().expected, true);
}

const std::string kNoMemos = kH + "1\t\tann\r\n2\t\tbob\r\n3\t\tcy\r\n";
auto CutMemo(size_t length) {
    return [length](TableImage& image) { image.adm.resize(length); };
}
INSTANTIATE_TEST_SUITE_P(
    HostileInput, MemoDamage,
    ::testing::Values(
        MemoCase{"MissingMemoFile", [](TableImage& image) { image.hasMemo = false; }, {0, "", kNoMemos}},
        MemoCase{"EmptyMemoFile", CutMemo(0), {0, "", kNoMemos}},
        // Shorter than its 8-byte header: the block size is built from the bytes present (0).
        MemoCase{"MemoFileOfFiveBytes", CutMemo(5), {0, "", kNoMemos}},
        MemoCase{"MemoFileShortByOneHeaderByte", CutMemo(7), {0, "", kNoMemos}},
        MemoCase{"MemoHeaderOnly", CutMemo(8), {0, "", kNoMemos}},
        MemoCase{"FirstMemoCut", CutMemo(10), {0, "", kH + "1\tfi\tann\r\n2\t\tbob\r\n3\t\tcy\r\n"}},
        MemoCase{"LastMemoCut", CutMemo(20), {0, "", kH + kLine0 + kLine1 + "3\tthir\tcy\r\n"}},
        MemoCase{"BlockSizeZero", [](TableImage& image) { Put(image.adm, 4, std::string(4, '\0')); },
                 {0, "", kNoMemos}},
        MemoCase{"BlockSizeBeyondTheFile", [](TableImage& image) { Put(image.adm, 4, "\xFF\xFF\xFF\xFF"); },
                 {0, "", kNoMemos}},
        // Block and length of record 0's reference (record bytes 9-16 at file position 1009).
        MemoCase{"BlockBeyondTheMemoFile", [](TableImage& image) { Put(image.adt, 1009, Le32(0xFFFFFFFF)); },
                 {0, "", kH + "1\t\tann\r\n" + kLine1 + kLine2}},
        MemoCase{"BlockJustPastTheMemoFile", [](TableImage& image) { Put(image.adt, 1009, Le32(4)); },
                 {0, "", kH + "1\t\tann\r\n" + kLine1 + kLine2}},
        // The length reaches past the end: the text is the bytes from block 1 to the end.
        MemoCase{"LengthBeyondTheMemoFile", [](TableImage& image) { Put(image.adt, 1013, Le32(0x7FFFFFFF)); },
                 {0, "", kH + std::string("1\tfirst\0\0\0third memo\tann\r\n", 26) + kLine1 + kLine2}},
        MemoCase{"NegativeLength", [](TableImage& image) { Put(image.adt, 1013, Le32(0xFFFFFFFF)); },
                 {0, "", kH + "1\t\tann\r\n" + kLine1 + kLine2}},
        MemoCase{"LeastNegativeLength", [](TableImage& image) { Put(image.adt, 1013, Le32(0x80000000)); },
                 {0, "", kH + "1\t\tann\r\n" + kLine1 + kLine2}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Header values and descriptors that say more than the file holds ----

struct HeaderCase {
    const char* name;
    std::function<void(TableImage&)> damage;
    Expected expected;
};

class HeaderDamage : public HostileInput, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderDamage, EndsAsTheDamageSays) {
    TableImage image = BaseTable();
    GetParam().damage(image);
    image.Save(Path("t.adt"));
    Check(Path("t.adt"), {}, GetParam().expected, true);
}

auto Header(size_t position, std::string value) {
    return [position, value](TableImage& image) { Put(image.adt, position, value); };
}
auto Descriptor(int field, int offset, std::string value) {
    return [field, offset, value](TableImage& image) {
        const tablebuilder::Patch p = DescriptorPatch(field, offset, value);
        Put(image.adt, static_cast<size_t>(p.position), p.bytes);
    };
}
template <class... F>
auto Both(F... damages) {
    return [damages...](TableImage& image) { (damages(image), ...); };
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, HeaderDamage,
    ::testing::Values(
        HeaderCase{"RecordLengthZero", Header(36, Le32(0)), {1, kDamaged, ""}},
        // Nothing to read: RecordLength 0 is not refused, and the deleted-record head is
        // never followed (this divided by zero once; found by fuzzing).
        HeaderCase{"RecordLengthZeroNoRecordsButFirstDeleted",
                   Both(Header(36, Le32(0)), Header(24, Le32(0)), Header(40, Le32(600))),
                   {0, "", kH}},
        HeaderCase{"RecordLengthAllOnes", Header(36, Le32(0xFFFFFFFF)), {0, "", kH}},
        HeaderCase{"RecordLengthTwoGiB", Header(36, Le32(0x80000000)), {0, "", kH}},
        HeaderCase{"DataStartAllOnes", Header(32, Le32(0xFFFFFFFF)), {0, "", kH}},
        HeaderCase{"DataStartAtTheEnd", Header(32, Le32(1069)), {0, "", kH}},
        HeaderCase{"RecordCountAllOnes", Header(24, Le32(0xFFFFFFFF)), {0, "", kAllLines}},
        HeaderCase{"RecordCountAllOnesFirstDeletedAllOnes",
                   Both(Header(24, Le32(0xFFFFFFFF)), Header(40, Le32(0xFFFFFFFF))),
                   {0, "", kAllLines}},
        HeaderCase{"FirstDeletedJustPastTheRecords", Header(40, Le32(4)), {0, "", kAllLines}},
        HeaderCase{"FirstDeletedAllOnes", Header(40, Le32(0xFFFFFFFF)), {0, "", kAllLines}},
        HeaderCase{"FirstDeletedNamesTheSecondRecord", Header(40, Le32(2)), {0, "", kH + kLine0 + kLine2}},
        // Field offsets (descriptor bytes 131-132) and lengths (135-136) beyond the record.
        HeaderCase{"TextOffsetBeyondTheRecord", Descriptor(2, 131, Le16(60000)),
                   {0, "", kH + "1\tfirst\t\r\n2\t\t\r\n3\tthird memo\t\r\n"}},
        HeaderCase{"IntegerOffsetBeyondTheRecord", Descriptor(0, 131, Le16(65535)),
                   {0, "", kH + "0\tfirst\tann\r\n0\t\tbob\r\n0\tthird memo\tcy\r\n"}},
        HeaderCase{"MemoOffsetBeyondTheRecord", Descriptor(1, 131, Le16(23)), {0, "", kNoMemos}},
        // Bytes 21-22 are NAME's trailing blanks (0x20); the two past the record read as zero.
        HeaderCase{"IntegerAcrossTheRecordEnd", Descriptor(0, 131, Le16(21)),
                   {0, "", kH + "8224\tfirst\tann\r\n8224\t\tbob\r\n8224\tthird memo\tcy\r\n"}},
        HeaderCase{"IntegerAtOffsetZero", Descriptor(0, 131, Le16(0)),
                   {0, "", kH + "0\tfirst\tann\r\n0\t\tbob\r\n0\tthird memo\tcy\r\n"}},
        HeaderCase{"TextLengthBeyondTheRecord", Descriptor(2, 135, Le16(65535)), {0, "", kAllLines}},
        // A memo reference uses the first 8 bytes of its field, whatever its length.
        HeaderCase{"MemoLengthBeyondTheRecord", Descriptor(1, 135, Le16(65535)), {0, "", kAllLines}},
        // Unknown type codes (descriptor bytes 128-129, big-endian) give no value.
        HeaderCase{"TypeCode29", Descriptor(2, 128, std::string("\0\x1D", 2)),
                   {0, "", "ID\tNOTE\tNAME\r\nI\tM\t?\r\n1\tfirst\t\r\n2\t\t\r\n3\tthird memo\t\r\n"}},
        HeaderCase{"TypeCodeWithHighByte", Descriptor(2, 128, std::string("\x01\x04", 2)),
                   {0, "", "ID\tNOTE\tNAME\r\nI\tM\t?\r\n1\tfirst\t\r\n2\t\t\r\n3\tthird memo\t\r\n"}},
        HeaderCase{"TypeCodeAllOnes", Descriptor(0, 128, "\xFF\xFF"),
                   {0, "", "ID\tNOTE\tNAME\r\n?\tM\tS\r\n\tfirst\tann\r\n\t\tbob\r\n\tthird memo\tcy\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// FieldCount 65535: descriptors 3 on lie in the records and past the end of the file; they are
// empty fields of type 0 (descriptor 3's name starts at record 0's unused byte 0, a NUL).
TEST_F(HostileInput, FieldCount65535) {
    TableImage image = BaseTable();
    Put(image.adt, 358, Le16(65535));
    image.Save(Path("t.adt"));
    const std::string more(65532, '\t');
    std::string types;
    for (int i = 0; i < 65532; ++i) types += "\tU";
    const std::string expected = "ID\tNOTE\tNAME" + more + "\r\nI\tM\tS" + types + "\r\n" + "1\tfirst\tann" + more +
                                 "\r\n" + "2\t\tbob" + more + "\r\n" + "3\tthird memo\tcy" + more + "\r\n";
    Check(Path("t.adt"), {}, {0, "", expected}, true);
}

// ---- Hostile filters ----

std::string Repeat(const std::string& piece, int count, const std::string& separator = "") {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += separator;
        out += piece;
    }
    return out;
}

struct FilterCase {
    const char* name;
    std::function<std::string()> filter;
    Expected expected;
    bool boundedMemory = true;  // false: the filter itself asks for hundreds of megabytes
};

class HostileFilter : public HostileInput, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HostileFilter, EndsCleanly) {
    BaseTable().Save(Path("t.adt"));
    const std::string filter = "/filter=" + GetParam().filter();
    ASSERT_LT(filter.size(), 128u * 1024u) << "one argument must fit the system's limit";
    Check(Path("t.adt"), {filter}, GetParam().expected, GetParam().boundedMemory);
}

constexpr const char* kTooComplex = "Compile error: expression too complex.\n";
INSTANTIATE_TEST_SUITE_P(
    HostileInput, HostileFilter,
    ::testing::Values(
        FilterCase{"TwentyThousandNestedParentheses",
                   [] { return std::string(20000, '(') + "ID>1" + std::string(20000, ')'); }, {1, kTooComplex, kH}},
        FilterCase{"NineThousandNestedParentheses",
                   [] { return std::string(9000, '(') + "ID>1" + std::string(9000, ')'); },
                   {0, "", kH + kLine1 + kLine2}},
        FilterCase{"ChainOfFortyThousandTerms", [] { return Repeat("ID", 40000, "+"); }, {1, kTooComplex, kH}},
        FilterCase{"ChainOfNineThousandOrs", [] { return Repeat("(ID=0)", 8999, "OR") + "OR(ID=3)"; },
                   {0, "", kH + kLine2}},
        FilterCase{"FactorialOfOneHundredThousand", [] { return std::string("100000!"); },
                   {1, "Floating point overflow\n", kH}},
        // Refused before anything is allocated, not two gigabytes for every record.
        FilterCase{"PadToTwoThousandMillion", [] { return std::string("PADL(\"a\",2000000000)"); },
                   {1, "Out of memory\n", kH}},
        FilterCase{"PadToTwoThousandMillionCompared", [] { return std::string("PADL(\"a\",2000000000)=\"a\""); },
                   {1, "Out of memory\n", kH}},
        FilterCase{"ReplacingIntoGigabytes",
                   [] {
                       return std::string("REPLACESTR(PADL(\"\",100000,\"a\"),\"a\",PADL(\"\",100000,\"b\"),0,1)=\"\"");
                   },
                   {1, "Out of memory\n", kH}},
        // Two texts of 150 MB each are built; their concatenation is refused.
        FilterCase{"ConcatenatingBeyondTheTextLimit",
                   [] { return std::string("(PADL(\"\",150000000,\"a\")+PADL(\"\",150000000,\"b\"))=\"\""); },
                   {1, "Out of memory\n", kH},
                   false},
        FilterCase{"BuiltinCallWithThirtyThousandArguments", [] { return "MAX(ID," + Repeat("0", 29999, ",") + ")>2"; },
                   {0, "", kH + kLine2}},
        // Arguments past the 11th of a name the binding resolves are neither evaluated nor passed.
        FilterCase{"FieldFunctionCallWithThirtyThousandArguments",
                   [] {
                       return "SUBSTITUTE(NAME,\"bob\",\"yes\"," + Repeat("1", 8, ",") + "," +
                              Repeat("1/0", 29989, ",") + ")=\"yes\"";
                   },
                   {0, "", kH + kLine1}},
        FilterCase{"FiftyThousandCommas", [] { return std::string(50000, ','); },
                   {1, "Invalid variant type conversion\n", kH}},
        // An unclosed quote extends the text to the end of the filter.
        FilterCase{"UnclosedDoubleQuote", [] { return std::string("NAME=\"ann"); }, {0, "", kH}},
        FilterCase{"UnclosedApostrophe", [] { return std::string("NAME='ann"); }, {0, "", kH}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A sparse table larger than 4 GiB ----
//
// The records start 64 KiB before the 4 GiB mark (a hole between the descriptors and the
// records), so that record 65 straddles it and the last ones lie past it; a hole of skipped
// records lies in between. Only the records are read, so the conversion is fast.

TEST_F(HostileInput, SparseTablePast4GiBConvertsItsLastRecords) {
    constexpr uint32_t kDataStart = 0xFFFF0000u;
    constexpr int kBefore = 100;   // records written before the hole
    constexpr int kSkipped = 3000; // all-zero records of the hole
    constexpr int kAfter = 100;    // records written after it
    const std::string path = Path("big.adt");
    TableOptions options;
    options.recordLength = 1000;
    options.gapBeforeData = kDataStart - (400 + 3 * 200);
    {
        tablebuilder::TableWriter writer(path, {{"ID", aftInteger}, {"NAME", aftString, 10}, {"AMOUNT", aftMoney}},
                                         options);
        ASSERT_EQ(writer.DataStart(), kDataStart);
        for (int i = 1; i <= kBefore; ++i) {
            writer.Add({Cell::Int(i), Cell::Text("n" + std::to_string(i)), Cell::Money(i * 10000 + 5000)});
        }
        writer.SkipRecords(kSkipped);
        for (int i = 1; i <= kAfter; ++i) {
            writer.Add({Cell::Int(-i), Cell::Text("m" + std::to_string(i)), Cell::Money(-i * 10000 - 2500)});
        }
        writer.Finish();
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, int64_t{kDataStart} + (kBefore + kSkipped + kAfter) * 1000);
    ASSERT_GT(st.st_size, int64_t{4} << 30);
    ASSERT_LT(st.st_blocks * 512, int64_t{64} << 20) << "the table should be sparse";

    std::string expected = "ID\tNAME\tAMOUNT\r\nI\tS\tM\r\n";
    for (int i = 1; i <= kBefore; ++i) {
        expected += std::to_string(i) + "\tn" + std::to_string(i) + "\t" + std::to_string(i) + ".5\r\n";
    }
    for (int i = 0; i < kSkipped; ++i) expected += "0\t\t0\r\n";
    for (int i = 1; i <= kAfter; ++i) {
        expected += "-" + std::to_string(i) + "\tm" + std::to_string(i) + "\t-" + std::to_string(i) + ".25\r\n";
    }
    Check(path, {}, {0, "", expected}, true);
}

// ---- The crash cases kept from fuzzing ----

// The kept cases of one fuzz target; a folder that is missing or empty fails the test (the
// replay would otherwise pass having replayed nothing).
std::vector<std::filesystem::path> RegressionFiles(const std::string& kind) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(QZ_FUZZ_REGRESSIONS) / kind;
    if (!std::filesystem::is_directory(folder)) {
        ADD_FAILURE() << "no folder of kept fuzz cases: " << folder;
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    EXPECT_FALSE(files.empty()) << "no kept fuzz cases in " << folder;
    std::sort(files.begin(), files.end());
    return files;
}

// Exit status 0 with nothing on the console, or 1 with one line of the system's own.
void ExpectCleanEnd(const MeasuredRun& run) {
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << run.err;
    if (run.exitStatus == 0) {
        EXPECT_EQ(run.out, "");
    }
    if (run.exitStatus == 1) {
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    }
    ExpectOnlyWarnings(run.err);
    EXPECT_LT(run.cpuSeconds, kCpuSecondsAllowed) << "CPU seconds";
}

TEST_F(HostileInput, TableCrashCasesFromFuzzingEndCleanly) {
    const auto files = RegressionFiles("table");
    int replayed = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string data;
        ASSERT_TRUE(ReadWholeFile(file.string(), data));
        fuzz::TableInput in;
        if (!fuzz::SplitTableInput(data, in)) continue;
        TableImage image;
        image.adt = std::string(in.table);
        image.adm = std::string(in.memo);
        image.hasMemo = in.hasMemo;
        std::filesystem::remove(Path("t.adm"));
        image.Save(Path("t.adt"));
        const MeasuredRun run = RunMeasured({Path("t.adt"), Path("out.txt"), "/h", "/f"}, dir_);
        ++replayed;
        ExpectCleanEnd(run);
        if (run.exitStatus == 1) {
            EXPECT_TRUE(run.out == kDamaged ||
                        run.out == "This file is encrypted but valid password is not specified.\n")
                << run.out;
        }
    }
    EXPECT_GT(replayed, 0) << "no kept table case could be replayed";
}

TEST_F(HostileInput, FilterCrashCasesFromFuzzingEndCleanly) {
    fuzz::WriteFilterTable(Path("f.adt"));
    int replayed = 0;
    for (const auto& file : RegressionFiles("filter")) {
        SCOPED_TRACE(file.filename().string());
        std::string text;
        ASSERT_TRUE(ReadWholeFile(file.string(), text));
        // A command-line argument holds no NUL byte and at most 128 KiB; the fuzz target's own
        // replay covers such cases.
        if (text.find('\0') != std::string::npos || text.size() > 120 * 1024) continue;
        ExpectCleanEnd(RunMeasured({Path("f.adt"), Path("out.txt"), "/filter=" + text}, dir_));
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no kept filter case could be replayed";
}

}  // namespace
}  // namespace qz::test
