// The engine's limits: nesting and tree depth refused with their message, everything within
// them built and evaluated from any thread, and long texts built or refused quickly.
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "EngineTestSupport.h"
#include "expr/QziDeepStack.h"
#include "expr/QziParseError.h"
#include "expr/QziRandom.h"
#include "platform/Errors.h"

namespace qz {
namespace {

using test::ErrorOf;
using test::Eval;
using test::EvalError;
using test::Repeat;

constexpr const char* kTooComplex = "Compile error: expression too complex.";

std::string Nested(int depth, std::string_view inner) {
    return std::string(static_cast<size_t>(depth), '(') + std::string(inner) + std::string(static_cast<size_t>(depth), ')');
}

std::string NestedCalls(std::string_view name, int depth, std::string_view inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) (s += name) += '(';
    s += inner;
    s.append(static_cast<size_t>(depth), ')');
    return s;
}

// (A=1)OR(A=2)OR...OR(A=count)
std::string OrChain(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) s += "OR";
        s += "(A=" + std::to_string(i) + ")";
    }
    return s;
}

// Gives A the Integer a and hands any other name its first argument.
TOnEvaluate FieldA(int a) {
    return [a](TQziParser&, std::string_view eval, const TArgumentSlots& args, int, bool, Variant& value, bool& done) {
        value = eval == "A" ? Variant::Integer(a) : args[0];
        done = true;
    };
}

TEST(EngineLimits, NestingDeeperThanTheLimitIsRefusedBeforeBuilding) {
    EXPECT_EQ(EvalError(Nested(20000, "1")), kTooComplex);
    EXPECT_EQ(EvalError(Nested(10001, "1")), kTooComplex);
    // Refused before any node is built: the syntax fault inside is never reached.
    EXPECT_EQ(EvalError(Nested(10001, "1 2")), kTooComplex);
    // Unclosed parentheses count too.
    EXPECT_EQ(EvalError(std::string(10001, '(')), kTooComplex);
    EXPECT_THROW(Eval(Nested(20000, "1")), EQziParseException);
}

TEST(EngineLimits, NestingAtTheLimitWorks) {
    EXPECT_EQ(Eval(Nested(10000, "1")), Variant::Double(1));
    EXPECT_EQ(EvalError(Nested(10000, "1 2")), "Compile error: syntax fault.");
}

TEST(EngineLimits, TreeDepthLimit) {
    // A chain of n terms is n levels deep: each "+" holds the rest of the chain on its right.
    EXPECT_EQ(Eval(Repeat("1", 10000, "+")), Variant::Double(10000));
    EXPECT_EQ(EvalError(Repeat("1", 10001, "+")), kTooComplex);
    EXPECT_EQ(EvalError(Repeat("1", 30000, "+")), kTooComplex);
    // An empty operand is a level too.
    EXPECT_EQ(EvalError(Repeat("1", 10000, "+") + "+"), kTooComplex);
    // Arguments count as levels.
    // 9,998 calls, the "-" at level 9,999 and its operands at level 10,000.
    EXPECT_EQ(Eval(NestedCalls("ABS", 9998, "0-2")), Variant::Double(2));
    EXPECT_EQ(EvalError(NestedCalls("ABS", 9999, "0-2")), kTooComplex);
}

TEST(EngineLimits, LongOrChainEvaluates) {
    const std::string chain = OrChain(9000);
    EXPECT_EQ(Eval(chain, FieldA(8999)), Variant::Boolean(true));
    EXPECT_EQ(Eval(chain, FieldA(9001)), Variant::Boolean(false));
    EXPECT_EQ(FreeStackLevels(), kCallerStackLevels);

    TQziParser parser;
    parser.OnEvaluate = FieldA(1);
    parser.SetText(chain);
    Variant v;
    parser.EvaluateCompiled(v);
    EXPECT_EQ(v, Variant::Boolean(true));
    EXPECT_EQ(parser.CompiledTree()->Height(), 9001);
}

TEST(EngineLimits, DeeplyNestedCallsEvaluate) {
    EXPECT_EQ(Eval(NestedCalls("F", 9999, "A"), FieldA(3)), Variant::Integer(3));
    EXPECT_EQ(Eval(NestedCalls("UPPER", 9999, "'x'")), Variant::String("'X'"));
}

// RANDOM at the bottom of a deep tree, evaluated on the deep-stack thread, draws from the
// calling thread's sequence.
TEST(EngineLimits, RandomInADeepTreeDrawsFromTheCallersSequence) {
    ResetRandomState(12345);
    const int32_t first = RandomInteger(1000000);
    const int32_t second = RandomInteger(1000000);
    const uint32_t after = RandomState();
    ResetRandomState(12345);
    EXPECT_EQ(Eval(NestedCalls("F", 9000, "RANDOM(1000000)"), FieldA(0)), Variant::Integer(first));
    EXPECT_EQ(Eval("RANDOM(1000000)"), Variant::Integer(second));
    EXPECT_EQ(RandomState(), after);
    ResetRandomState();
}

TEST(EngineLimits, DeepUserFunctionInsideADeepTree) {
    TQziParserFunction& deep = ParserFunctions().AddFunction("DEEPSUM=" + Repeat("1", 9000, "+"));
    const std::string text = OrChain(9000) + "OR(DEEPSUM=9000)";
    const bool found = Eval(text, [](TQziParser&, std::string_view eval, const TArgumentSlots&, int, bool, Variant& value,
                                     bool& done) {
                           if (eval == "A") {
                               value = Variant::Integer(0);
                               done = true;
                           }
                       }).BooleanValue();
    EXPECT_TRUE(found);
    for (int i = 0; i < ParserFunctions().Count(); ++i)
        if (ParserFunctions().GetFunction(i) == &deep) ParserFunctions().DeleteFunction(i);
}

TEST(EngineLimits, ErrorsComeBackFromTheBottomOfADeepTree) {
    const TOnEvaluate failAtTheEnd = [](TQziParser&, std::string_view eval, const TArgumentSlots&, int, bool,
                                        Variant& value, bool& done) {
        if (eval == "B") throw EConvertError("'B' is not a valid integer value");
        value = Variant::Integer(0);
        done = true;
    };
    const std::string text = OrChain(9000) + "OR(B=1)";
    EXPECT_THROW(Eval(text, failAtTheEnd), EConvertError);
    EXPECT_EQ(EvalError(text, failAtTheEnd), "'B' is not a valid integer value");
    EXPECT_EQ(EvalError(OrChain(5000) + "OR(!1)", FieldA(0)), "Calculate error: syntax tree fault.");
    EXPECT_EQ(FreeStackLevels(), kCallerStackLevels);
}

TEST(EngineLimits, DeepTreesFromOtherThreads) {
    const std::string chain = OrChain(9000);
    Variant fromThread;
    std::thread worker([&] { fromThread = Eval(chain, FieldA(4500)); });
    worker.join();
    EXPECT_EQ(fromThread, Variant::Boolean(true));

    // Two threads at once: one gets the kept deep-stack thread, the other one of its own. The
    // handler claims every name, so the shared list of user functions is not used.
    Variant a;
    Variant b;
    std::thread first([&] { a = Eval(chain, FieldA(1)); });
    std::thread second([&] { b = Eval(chain, FieldA(0)); });
    first.join();
    second.join();
    EXPECT_EQ(a, Variant::Boolean(true));
    EXPECT_EQ(b, Variant::Boolean(false));
}

TEST(EngineLimits, DeepTreeFromAThreadWithASmallStack) {
    struct Job {
        std::string text;
        Variant value;
        std::string error;
    } job{OrChain(9000), {}, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t{2} << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      Job& j = *static_cast<Job*>(p);
                      j.error = ErrorOf([&] { j.value = Eval(j.text, FieldA(9000)); });
                      return nullptr;
                  },
                  &job),
              0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    EXPECT_EQ(job.error, "no error");
    EXPECT_EQ(job.value, Variant::Boolean(true));
}

// The CPU time a megabyte of text may take. CPU time of the whole process (the engine may
// evaluate on a thread of its own), not wall time: other processes on the machine do not add
// to it. The bound is for optimized builds; unoptimized and sanitizer builds run several (up to
// twenty) times slower and get looser ones, which still catch work that grows with the square
// of the text (a megabyte squared is 10^12 steps).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSecondsAllowed = 20.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSecondsAllowed = 20.0;
#elif defined(__OPTIMIZE__)
constexpr double kSecondsAllowed = 1.0;
#else
constexpr double kSecondsAllowed = 5.0;
#endif
#elif defined(__OPTIMIZE__)
constexpr double kSecondsAllowed = 1.0;
#else
constexpr double kSecondsAllowed = 5.0;
#endif

TEST(EngineRobustness, RandomTextsEvaluateOrFailWithAMessage) {
    const std::string alphabet = "()(),,+-*/^!=<>ANDORNOT  ABF1.'[]\"$#;\t";
    const char* pieces[] = {"UPPER(", "SUBSTR(", "IIF(", "PI", "NOW", "RANDOM", "COALESCE(", "F(", "MAX("};
    std::mt19937 random(777);
    int values = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t length = random() % 24;
        for (size_t i = 0; i < length; ++i) {
            if (random() % 8 == 0)
                text += pieces[random() % std::size(pieces)];
            else
                text += alphabet[random() % alphabet.size()];
        }
        try {
            Eval(text, FieldA(static_cast<int>(random() % 3)));
            ++values;
        } catch (const Exception&) {
            // Every failure is one of the system's errors with its message.
        }
    }
    EXPECT_GT(values, 1000);
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Builds (and, when it builds, evaluates) text, returning the CPU seconds taken.
double SecondsFor(const std::string& text, std::string& outcome) {
    const double start = ProcessCpuSeconds();
    outcome = ErrorOf([&] {
        TQziParser parser;
        parser.OnEvaluate = FieldA(1);
        parser.SetText(text);
        Variant v;
        parser.EvaluateCompiled(v);
    });
    return ProcessCpuSeconds() - start;
}

TEST(EngineLimits, MegabyteTextsAreBuiltOrRefusedWithinACpuSecond) {
    constexpr size_t kMiB = size_t{1} << 20;
    struct Row {
        const char* name;
        std::string text;
        const char* outcome;
    };
    std::string balanced = "1";
    while (balanced.size() < kMiB / 2) balanced = "(" + balanced + "+" + balanced + ")";
    std::mt19937 random(12345);
    std::string garbage;
    const std::string alphabet = "()(),,+-*/^!=<>ANDORNOT  A1.'[]\"";
    while (garbage.size() < kMiB) garbage += alphabet[random() % alphabet.size()];
    const Row rows[] = {
        {"long sum", Repeat("1", static_cast<int>(kMiB / 2), "+"), kTooComplex},
        {"long or chain", OrChain(100000).substr(0, kMiB), kTooComplex},
        {"opening parentheses", std::string(kMiB, '('), kTooComplex},
        {"closing parentheses", std::string(kMiB, ')'), "Compile error: parenthesis mismatch."},
        {"many arguments", "F(" + Repeat("A", static_cast<int>(kMiB / 2), ",") + ")", "no error"},
        {"balanced sums", balanced, "no error"},
        {"one long name", std::string(kMiB, 'x'), "no error"},
        {"unclosed quote", "'" + std::string(kMiB, 'y'), "no error"},
        {"numbers apart", Repeat("1", static_cast<int>(kMiB / 2), " "), "Compile error: syntax fault."},
        {"empty arguments", "F(" + std::string(kMiB, ',') + ")", "no error"},
        {"separate commas", "F(" + Repeat(",", static_cast<int>(kMiB / 2), " ") + ")", "no error"},
        {"deep calls and many arguments", NestedCalls("F", 9000, Repeat("A", 100000, ",")), "no error"},
        {"random characters", garbage, nullptr},
    };
    for (const Row& r : rows) {
        std::string outcome;
        const double seconds = SecondsFor(r.text, outcome);
        if (r.outcome != nullptr) {
            EXPECT_EQ(outcome, r.outcome) << r.name;
        }
        EXPECT_LT(seconds, kSecondsAllowed) << r.name;
        std::printf("    %-28s %8.3f CPU s  %s\n", r.name, seconds, outcome.c_str());
    }
}

}  // namespace
}  // namespace qz
