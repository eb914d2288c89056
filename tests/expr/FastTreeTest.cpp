// The fast tree of a compiled evaluator: the same values and errors as the tree's own
// evaluation, the owner's handler asked only for the names it did not bind, fields read in
// place, user-defined functions still found, and the order of evaluation kept.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "expr/QziFastTree.h"
#include "expr/QziPars.h"
#include "platform/Errors.h"

namespace qz {
namespace {

// A handler and its bound names over a small record: names A..E are fields (values in
// `record`), a field named BOOM fails when read, every other name is left as its text. The
// handler answers exactly as the bound names say it would.
class Record final : public TBoundNames {
public:
    std::map<std::string, Variant> record = {
        {"A", Variant::Integer(7)},     {"B", Variant::Double(2.5)},  {"C", Variant::String("Paris")},
        {"D", Variant::Null()},         {"E", Variant::Date(45000.5)},
    };
    int handlerCalls = 0;
    int fieldReads = 0;

    TOnEvaluate Handler() {
        return [this](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant& value, bool& done) {
            ++handlerCalls;
            const std::string name = value.StringValue();
            if (name == "BOOM") throw EVariantError("boom");
            const auto found = record.find(name);
            if (found == record.end()) return;  // left as its text
            value = found->second;
            done = true;
        };
    }

    TNameBinding BindName(std::string_view arrived) override {
        TNameBinding b;
        const std::string name(arrived);
        if (name == "BOOM") {
            b.Kind = TNameBinding::TKind::Field;
            b.Field = -1;
        } else if (record.count(name) != 0) {
            b.Kind = TNameBinding::TKind::Field;
            b.Field = static_cast<int32_t>(std::distance(record.begin(), record.find(name)));
        } else {
            b.Kind = TNameBinding::TKind::Unclaimed;
            b.Text = name;
        }
        return b;
    }
    const Variant& FieldValue(int32_t field) override {
        ++fieldReads;
        if (field < 0) throw EVariantError("boom");
        auto it = record.begin();
        std::advance(it, field);
        return it->second;
    }
};

struct Outcome {
    bool failed = false;
    std::string message;
    std::string errorType;
    Variant value;
};

Outcome Evaluate(TQziParser& parser) {
    Outcome out;
    try {
        out.value = parser.EvaluateCompiledValue();
    } catch (const Exception& e) {
        out.failed = true;
        out.message = e.Message();
        out.errorType = typeid(e).name();
    }
    return out;
}

void ExpectSame(const Outcome& fast, const Outcome& general) {
    EXPECT_EQ(fast.failed, general.failed);
    EXPECT_EQ(fast.message, general.message);
    EXPECT_EQ(fast.errorType, general.errorType);
    if (!fast.failed && !general.failed) {
        EXPECT_EQ(fast.value, general.value);
    }
}

class FastTreeTest : public testing::Test {
protected:
    void SetUp() override { functions_ = ParserFunctions().Count(); }
    void TearDown() override {
        while (ParserFunctions().Count() > functions_) ParserFunctions().DeleteFunction(ParserFunctions().Count() - 1);
    }

    // The text evaluated twice through the fast tree and twice by the tree's own evaluation.
    void Compare(const std::string& text) {
        SCOPED_TRACE(text);
        Record names;
        TQziParser fast;
        fast.OnEvaluate = names.Handler();
        fast.SetBoundNames(&names);
        fast.SetText(text);
        TQziParser general;
        general.OnEvaluate = names.Handler();
        general.SetText(text);
        for (int round = 0; round < 2; ++round) ExpectSame(Evaluate(fast), Evaluate(general));
    }

private:
    int functions_ = 0;
};

TEST_F(FastTreeTest, GivesTheValuesAndErrorsOfTheTreesOwnEvaluation) {
    const char* const texts[] = {
        "(C=Paris)AND(B>2)AND(A<30000)", "C=Paris", "C<>\"Paris\"", "A=7", "A>=B", "B<=A", "E>A", "E=45000.5",
        "A+B", "A+C", "C+A", "A-B*2", "A/0", "0/0", "A^2", "A!", "B!", "NOT A", "NOT C", "NOT D", "D=D", "D<A",
        "A=D", "D AND A", "A AND 3", "(A>1)OR(D>1)", "(A>1)AND(C>1)", "C>1", "C=Paris OR A", "1e400", "1e400=A",
        "A=1e400", "5 NOT 3", "NOT", "*-", "", "()", "A(1)", "UPPER(C)=PARIS", "IIF(A>1,C,D)", "BOOM", "BOOM=1",
        "(1/0)=BOOM", "BOOM=(1/0)", "(C>1)=BOOM", "PI", "PI*2", "X", "(A=7)AND(B=2.5)AND(C=Paris)AND(E>0)",
        "((((A))))", "A=A=A", "10-5-2", "-5", "A=-5", "E-E", "E+1", "C=C", "\"\"=D", "GETDATE>A", "RANDOM<1",
    };
    for (const char* text : texts) Compare(text);
}

TEST_F(FastTreeTest, AsksTheHandlerOnlyForNamesItCouldNotBind) {
    Record names;
    TQziParser parser;
    parser.OnEvaluate = names.Handler();
    parser.SetBoundNames(&names);
    parser.SetText("(C=Paris)AND(B>2)AND(A<30000)");
    parser.Compile();
    ASSERT_NE(parser.CompiledFastTree(), nullptr);
    EXPECT_EQ(parser.CompiledFastTree()->GeneralNodeCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::Boolean(true));
    EXPECT_EQ(names.handlerCalls, 0);
    EXPECT_EQ(names.fieldReads, 9);

    // A built-in call goes through the tree's own evaluation, handler and all.
    parser.SetText("UPPER(C)=PARIS");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::Boolean(true));
    EXPECT_EQ(names.handlerCalls, 1);
    EXPECT_EQ(parser.CompiledFastTree()->GeneralNodeCount(), 1);

    // Without bound names there is no fast tree; with ProcessBeforeEvent the tree walks itself.
    TQziParser plain;
    plain.OnEvaluate = names.Handler();
    plain.SetText("A=7");
    plain.Compile();
    EXPECT_EQ(plain.CompiledFastTree(), nullptr);
    names.handlerCalls = 0;
    parser.SetText("A=7");
    parser.ProcessBeforeEvent = true;
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::Boolean(true));
    EXPECT_EQ(names.handlerCalls, 1);
}

TEST_F(FastTreeTest, AUserFunctionDefinedLaterWinsOverANameLeftAsItsText) {
    Record names;
    TQziParser parser;
    parser.OnEvaluate = names.Handler();
    parser.SetBoundNames(&names);
    parser.SetText("Lyon+1");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::String("Lyon1"));
    ParserFunctions().AddFunction("LYON=41");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::Double(42));
    ParserFunctions().DeleteFunction(ParserFunctions().Count() - 1);
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::String("Lyon1"));
    // A listed function given another definition, and with it the name.
    TQziParserFunction& other = ParserFunctions().AddFunction("PARIS=1");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::String("Lyon1"));
    other.SetDefinition("lyon=5");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::Double(6));
    other.SetDefinition("PARIS=5");
    EXPECT_EQ(parser.EvaluateCompiledValue(), Variant::String("Lyon1"));
}

TEST_F(FastTreeTest, DeepTreesEvaluateLikeTheTreesOwnEvaluation) {
    // Deeper than the levels a caller's stack gives, and a chain as scripts write for lists.
    std::string chain = "A=0";
    for (int i = 1; i < 3000; ++i) chain += " OR A=" + std::to_string(i);
    std::string nested = "A";
    for (int i = 0; i < 600; ++i) nested = "(" + nested + "+1)";
    for (const std::string& text : {chain, nested, nested + "=C", chain + " OR BOOM"}) Compare(text);
}

}  // namespace
}  // namespace qz
