// Fuzz target: an arbitrary filter text, lexed, built and evaluated against one fixed record
// through the converter's own filter binding (TRunGlue), exactly as a conversion evaluates it:
// twice with the compiled tree (the second time reusing it, as for the next record), and so
// through its fast tree; once by a glue object that walks the tree itself (FilterGeneralPath),
// the reference the fast tree must match; and once more parsed afresh by a plain evaluator with
// the same name handler. All must agree (the same value, or the same error of the same type),
// and whether the filter holds must be the first value's truth (or its error), unless the text
// may call the clock or the random generator. Errors must be the system's own (or memory
// refused); any other exception is a finding.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>

#include "FilterRecord.h"
#include "adt/QzADT.h"
#include "app/Converter.h"
#include "expr/QziPars.h"
#include "expr/QziValues.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

struct Fixture {
    std::string folder;
    std::unique_ptr<qz::TSpreadSheetRow> row;
    std::unique_ptr<qz::TADT> reader;
    std::unique_ptr<qz::TFileStream> stream;
};
Fixture* gFixture = nullptr;

[[noreturn]] void Finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s: %s\n", what, detail.c_str());
    std::abort();
}

// What one evaluation gave: a value or an error message.
struct Outcome {
    bool failed = false;
    std::string message;
    std::string errorType;
    qz::Variant value;

    bool operator==(const Outcome& o) const {
        return failed == o.failed && (failed ? message == o.message && errorType == o.errorType : value == o.value);
    }
    std::string Describe() const { return failed ? "error " + message : qz::DebugString(value); }
};

template <class F>
Outcome Run(F&& evaluate) {
    Outcome out;
    try {
        out.value = evaluate();
    } catch (const qz::Exception& e) {
        out.failed = true;
        out.message = e.Message();
        out.errorType = typeid(e).name();
    } catch (const std::bad_alloc&) {
        // Memory refused, or a text longer than the engine builds: "Out of memory".
        out.failed = true;
        out.message = qz::msg::kOutOfMemory;
    }
    return out;
}

// True when the text may name a function whose value changes between evaluations.
bool MayChangeBetweenEvaluations(const std::string& text) {
    std::string letters;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) letters += static_cast<char>(std::toupper(u));
    }
    return letters.find("RANDOM") != std::string::npos || letters.find("NOW") != std::string::npos ||
           letters.find("GETDATE") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fixture fixture;
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/qz-fuzz-filter-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Finding("mkdtemp failed", pattern);
    fixture.folder = pattern;
    const std::string path = fixture.folder + "/f.adt";
    qz::fuzz::WriteFilterTable(path);

    fixture.row = std::make_unique<qz::TSpreadSheetRow>();
    fixture.reader = std::make_unique<qz::TADT>();
    fixture.reader->FileName = path;
    fixture.stream = qz::TFileStream::OpenRead(path);
    fixture.reader->LoadFromStream(*fixture.stream);
    qz::TSpreadSheetRow* row = fixture.row.get();
    fixture.reader->OnCellValue = [row](qz::TCustomSpreadSheetFile& sender, int32_t sheet, int64_t r, int32_t column,
                                        int32_t format, const qz::Variant& value, qz::TAlignment alignment,
                                        qz::TQziCellType cellType) {
        qz::TRunGlue glue;
        glue.RowBuffer = row;
        glue.HandleCellValue(sender, sheet, r, column, format, value, alignment, cellType);
    };
    if (!fixture.reader->ReadRecord(0, 0)) Finding("the fixed record was not read", path);
    gFixture = &fixture;
    std::atexit([] {
        ::unlink((gFixture->folder + "/f.adt").c_str());
        ::unlink((gFixture->folder + "/f.adm").c_str());
        ::rmdir(gFixture->folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qz::TRunGlue glue;
    glue.Reader = gFixture->reader.get();
    glue.RowBuffer = gFixture->row.get();

    // The converter's way: the filter's value, then whether it holds.
    const Outcome first = Run([&] { return glue.EvaluateFilter(text); });
    const Outcome again = Run([&] { return glue.EvaluateFilter(text); });
    // Whether the filter holds, as the converter asks it for each record: the first value taken
    // as a truth value, or the first error.
    const Outcome holds = Run([&] { return qz::Variant::Boolean(glue.FilterHolds(text)); });
    const Outcome truth =
        first.failed ? first : Run([&] { return qz::Variant::Boolean(qz::ToBoolean(first.value)); });
    const bool stable = !MayChangeBetweenEvaluations(text);

    // The same through the general walk of the tree, the fast tree's reference (its value for
    // the next record and its truth follow from the checks below), let go at once so that a
    // huge text value is held no more often than before.
    {
        qz::TRunGlue general;
        general.Reader = gFixture->reader.get();
        general.RowBuffer = gFixture->row.get();
        general.FilterGeneralPath = true;
        const Outcome walked = Run([&] { return general.EvaluateFilter(text); });
        if (stable && !(first == walked)) {
            Finding("fast tree differs from the general walk", first.Describe() + " / " + walked.Describe());
        }
    }

    // A plain evaluator that parses afresh, with the same name handler.
    qz::TQziParser parser;
    parser.OnEvaluate = [&glue](qz::TQziParser& sender, std::string_view eval, const qz::TArgumentSlots& args,
                                int argCount, bool isChild, qz::Variant& value, bool& done) {
        glue.HandleEvaluate(sender, eval, args, argCount, isChild, value, done);
    };
    parser.SetText(text);
    const Outcome fresh = Run([&] {
        qz::Variant v;
        parser.Evaluate(v);
        return v;
    });

    if (stable) {
        if (!(first == again)) Finding("reused tree differs", first.Describe() + " / " + again.Describe());
        if (!(first == fresh)) Finding("fresh parse differs", first.Describe() + " / " + fresh.Describe());
        if (!(holds == truth)) {
            Finding("FilterHolds differs from the value's truth", holds.Describe() + " / " + truth.Describe());
        }
    }
    return 0;
}
