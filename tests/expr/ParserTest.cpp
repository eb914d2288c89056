// The evaluator component: name resolution with and without a handler, ProcessBeforeEvent,
// the handler's parameters, user-defined functions and their definitions, compiled trees and
// name bindings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "expr/QziParseError.h"
#include "expr/QziPars.h"
#include "platform/Text.h"

namespace qz {
namespace {

using test::ErrorOf;
using test::Eval;

// One call of the handler, as it was seen.
struct Call {
    // The name or call text the handler received, with any brackets kept.
    std::string eval;
    // A copy of every argument slot; the tests below always see 11.
    std::vector<Variant> args;
    int argCount = 0;
    // This is false only when the name or call is the root of the tree.
    bool isChild = false;
    // This is what value held before the handler changed it. Normally it is the name's text with
    // brackets removed. Under ProcessBeforeEvent it is the raw text.
    Variant valueOnEntry;
};

// A handler that records its calls and answers with `answer` (claiming the name when `claim`).
struct Recorder {
    std::vector<Call> calls;
    // The answer defaults to Integer 5. Setting claim to false answers without setting done.
    // Setting answerAtAll to false leaves both value and done untouched.
    Variant answer = Variant::Integer(5);
    bool claim = true;
    bool answerAtAll = true;

    TOnEvaluate Handler() {
        return [this](TQziParser&, std::string_view eval, const TArgumentSlots& args, int argCount, bool isChild,
                      Variant& value, bool& done) {
            calls.push_back(Call{std::string(eval), std::vector<Variant>(args.begin(), args.end()), argCount, isChild, value});
            if (!answerAtAll) return;
            value = answer;
            done = claim;
        };
    }
};

// Removes the functions a test added to the process-wide list.
class ParserFunctionsTest : public testing::Test {
protected:
    // The count is taken at start so that TearDown deletes, from the end, only the functions a
    // test appended. PI, defined at start, stays for the other tests.
    void SetUp() override { count_ = ParserFunctions().Count(); }
    void TearDown() override {
        while (ParserFunctions().Count() > count_) ParserFunctions().DeleteFunction(ParserFunctions().Count() - 1);
    }

private:
    int count_ = 0;
};

// Before any evaluation LastValue is the default (Empty) Variant. Evaluating the empty text
// replaces even a non-empty v with Null, and LastValue becomes Null too.
TEST(ParserComponent, StartsEmpty) {
    TQziParser parser;
    EXPECT_EQ(parser.Text(), "");
    EXPECT_FALSE(parser.ProcessBeforeEvent);
    EXPECT_FALSE(parser.OnEvaluate);
    EXPECT_EQ(parser.LastValue(), Variant());
    Variant v = Variant::Integer(1);
    parser.Evaluate(v);
    EXPECT_EQ(v, Variant::Null());
    EXPECT_EQ(parser.LastValue(), Variant::Null());
}

// Without a handler, PI is found in the function list in any case. A bracketed name is not looked
// up and keeps its brackets. An unknown name evaluates to its text, and an unknown call to its
// name alone, with the arguments dropped.
TEST(ParserComponent, WithoutHandler) {
    struct Row {
        const char* name;
        const char* text;
        Variant value;
    };
    const Row rows[] = {
        {"constant PI", "PI", Variant::Double(3.14)},
        {"constant in lower case", "pi", Variant::Double(3.14)},
        {"constant in an expression", "PI*2", Variant::Double(6.28)},
        {"bracketed name keeps its brackets", "[PI]", Variant::String("[PI]")},
        {"unknown name is its text", "CITY", Variant::String("CITY")},
        {"unknown call is its text", "F(1, 2)", Variant::String("F")},
        {"bracketed unknown name", "[Last Name]", Variant::String("[Last Name]")},
    };
    for (const Row& r : rows) EXPECT_EQ(Eval(r.text), r.value) << r.name;
}

// A claiming handler answers for every name, PI included. Integer 5 plus the number 1 gives Double
// 6.
TEST(ParserComponent, HandlerThatClaimsEveryName) {
    Recorder r;
    EXPECT_EQ(Eval("X+1", r.Handler()), Variant::Double(6));
    EXPECT_EQ(Eval("PI", r.Handler()), Variant::Integer(5));
}

// An unclaimed answer stands for X. For PI, the function lookup that follows replaces it.
TEST(ParserComponent, HandlerThatDoesNotClaim) {
    Recorder r;
    r.claim = false;
    EXPECT_EQ(Eval("X", r.Handler()), Variant::Integer(5));
    // The user-defined function overrides what the handler left.
    EXPECT_EQ(Eval("PI", r.Handler()), Variant::Double(3.14));
}

// A handler that sets nothing leaves the value it was given: the name without brackets. This
// differs from evaluating with no handler, where the brackets stay.
TEST(ParserComponent, HandlerThatLeavesTheValue) {
    Recorder r;
    r.answerAtAll = false;
    EXPECT_EQ(Eval("[Last Name]", r.Handler()), Variant::String("Last Name"));
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].eval, "[Last Name]");
    EXPECT_EQ(r.calls[0].valueOnEntry, Variant::String("Last Name"));
}

// With ProcessBeforeEvent the function list is searched before the handler. PI is found there, so
// the handler is never called. [X] is not a function and goes to the handler.
TEST(ParserComponent, ProcessBeforeEventAsksFunctionsFirst) {
    Recorder r;
    TQziParser parser;
    parser.ProcessBeforeEvent = true;
    parser.OnEvaluate = r.Handler();
    Variant v;
    parser.SetText("PI");
    parser.Evaluate(v);
    EXPECT_EQ(v, Variant::Double(3.14));
    EXPECT_TRUE(r.calls.empty());

    parser.SetText("[X]");
    parser.Evaluate(v);
    EXPECT_EQ(v, Variant::Integer(5));
    ASSERT_EQ(r.calls.size(), 1u);
    // The value on entry is the raw name, brackets included.
    EXPECT_EQ(r.calls[0].valueOnEntry, Variant::String("[X]"));
}

// Under ProcessBeforeEvent the handler's value stands even though done stays false.
TEST(ParserComponent, ProcessBeforeEventIgnoresDone) {
    Recorder r;
    r.claim = false;
    TQziParser parser;
    parser.ProcessBeforeEvent = true;
    parser.OnEvaluate = r.Handler();
    parser.SetText("X");
    Variant v;
    parser.Evaluate(v);
    EXPECT_EQ(v, Variant::Integer(5));
}

// Every handler call gets 11 slots and an argCount of 11, whatever the call holds. F's two
// arguments, read as Doubles, fill slots 0 and 1 and the rest are Empty. X gets only Empty slots.
// F is reached first, and isChild is true because F is an operand of "+".
TEST(ParserComponent, HandlerParameters) {
    Recorder r;
    r.answer = Variant::Integer(1);
    Eval("F(1, 2.5) + X", r.Handler());
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].eval, "F");
    EXPECT_EQ(r.calls[0].argCount, 11);
    EXPECT_TRUE(r.calls[0].isChild);
    ASSERT_EQ(r.calls[0].args.size(), 11u);
    EXPECT_EQ(r.calls[0].args[0], Variant::Double(1));
    EXPECT_EQ(r.calls[0].args[1], Variant::Double(2.5));
    for (size_t i = 2; i < 11; ++i) EXPECT_EQ(r.calls[0].args[i], Variant()) << "slot " << i;
    EXPECT_EQ(r.calls[1].eval, "X");
    EXPECT_EQ(r.calls[1].argCount, 11);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(r.calls[1].args[i], Variant()) << "slot " << i;
}

// For "F(Y)" the argument Y is evaluated, as a child, before F itself is, at the root. Parentheses
// add no level, so ((X)) is still the root.
TEST(ParserComponent, IsChildOnlyBelowTheRoot) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<bool> isChild;  // per handler call, in order
    };
    const Row rows[] = {
        {"whole text is the name", "X", {false}},
        {"whole text is the call", "F(Y)", {true, false}},
        {"name in an expression", "X+1", {true}},
        {"parenthesised name is still the root", "((X))", {false}},
    };
    for (const Row& row : rows) {
        Recorder r;
        Eval(row.text, r.Handler());
        std::vector<bool> got;
        for (const Call& c : r.calls) got.push_back(c.isChild);
        EXPECT_EQ(got, row.isChild) << row.name;
    }
}

// Only the first 11 arguments are evaluated, in order, before the call; A12 and A13 never reach
// the handler. Each slot holds the handler's answer, 7.
TEST(ParserComponent, ArgumentsPastTheEleventhAreNeitherEvaluatedNorPassed) {
    Recorder r;
    r.answer = Variant::Integer(7);
    Eval("F(A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13)", r.Handler());
    std::vector<std::string> names;
    for (const Call& c : r.calls) names.push_back(c.eval);
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "F"}));
    ASSERT_EQ(r.calls.back().args.size(), 11u);
    for (const Variant& a : r.calls.back().args) EXPECT_EQ(a, Variant::Integer(7));
}

// Evaluate fails for a text that does not build ("1 2") and for one that builds but fails while
// evaluating ("!1"). In both cases LastValue keeps the last successful value, Double 2 from 1+1.
TEST(ParserComponent, ErrorsLeaveLastValueAlone) {
    TQziParser parser;
    Variant v;
    parser.SetText("1+1");
    parser.Evaluate(v);
    parser.SetText("1 2");
    EXPECT_EQ(ErrorOf([&] { parser.Evaluate(v); }), "Compile error: syntax fault.");
    EXPECT_EQ(parser.LastValue(), Variant::Double(2));
    parser.SetText("!1");
    EXPECT_EQ(ErrorOf([&] { parser.Evaluate(v); }), "Calculate error: syntax tree fault.");
    EXPECT_EQ(parser.LastValue(), Variant::Double(2));
}

// A handler's exception passes out unchanged, with its type and message, whether the name is the
// root or an operand.
TEST(ParserComponent, HandlerErrorsPassThrough) {
    const TOnEvaluate fail = [](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant&, bool&) {
        throw EConvertError("handler failed");
    };
    EXPECT_EQ(test::EvalError("X", fail), "handler failed");
    EXPECT_THROW(Eval("1+X", fail), EConvertError);
}

// Parse(false) builds the tree and reports syntax errors, but it never calls the handler and
// leaves LastValue as it was.
TEST(ParserComponent, ParseWithoutEvaluateChecksSyntaxOnly) {
    Recorder r;
    TQziParser parser;
    parser.OnEvaluate = r.Handler();
    parser.SetText("X+1");
    parser.Parse(false);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(parser.LastValue(), Variant());
    parser.SetText("1 X");
    EXPECT_EQ(ErrorOf([&] { parser.Parse(false); }), "Compile error: syntax fault.");
}

// ---- Compiled trees and name bindings ----

TEST(ParserCompiled, SameValuesAsEvaluate) {
    // Each text, including the empty one and unknown calls, gives through EvaluateCompiled the
    // same value as Evaluate. That value becomes LastValue, and the parser stays compiled
    // afterwards.
    const char* texts[] = {"", "1+2*3", "'a'+1", "PI*2", "('A'='A')OR(1=2)", "5!", "NOT(1=2)", "F(1,2)", "UPPER(x)"};
    for (const char* text : texts) {
        TQziParser parser;
        parser.SetText(text);
        Variant compiled;
        parser.EvaluateCompiled(compiled);
        EXPECT_EQ(compiled, Eval(text)) << text;
        EXPECT_EQ(parser.LastValue(), compiled) << text;
        EXPECT_TRUE(parser.IsCompiled());
    }
}

// A text that fails to build leaves the parser uncompiled, so each EvaluateCompiled or Compile
// tries again and raises the same error. A lexer error surfaces the same way: the NUL at index 2
// is reported at position 3.
TEST(ParserCompiled, ParseErrorAppearsAtTheFirstEvaluation) {
    TQziParser parser;
    parser.SetText("(1");
    EXPECT_FALSE(parser.IsCompiled());
    Variant v;
    EXPECT_EQ(ErrorOf([&] { parser.EvaluateCompiled(v); }), "Compile error: syntax fault.");
    EXPECT_FALSE(parser.IsCompiled());
    EXPECT_EQ(ErrorOf([&] { parser.EvaluateCompiled(v); }), "Compile error: syntax fault.");
    EXPECT_EQ(ErrorOf([&] { parser.Compile(); }), "Compile error: syntax fault.");
    parser.SetText(std::string("1+\0", 3) + "2");
    EXPECT_EQ(ErrorOf([&] { parser.EvaluateCompiled(v); }),
              std::string("Parse error: illegal character \"") + '\0' + "\" at position 3.");
}

// Once the tree has built it stays compiled, and its evaluation error comes back on each
// evaluation.
TEST(ParserCompiled, EvaluationErrorsRepeatForEveryEvaluation) {
    TQziParser parser;
    parser.SetText("!1");
    parser.Compile();
    Variant v;
    EXPECT_EQ(ErrorOf([&] { parser.EvaluateCompiled(v); }), "Calculate error: syntax tree fault.");
    EXPECT_EQ(ErrorOf([&] { parser.EvaluateCompiled(v); }), "Calculate error: syntax tree fault.");
}

// SetText drops the compiled tree, and the next EvaluateCompiled builds one for the new text.
TEST(ParserCompiled, SetTextDiscardsTheTree) {
    TQziParser parser;
    parser.SetText("1");
    parser.Compile();
    parser.SetText("2");
    EXPECT_FALSE(parser.IsCompiled());
    Variant v;
    parser.EvaluateCompiled(v);
    EXPECT_EQ(v, Variant::Double(2));
}

// The compiled tree calls the handler on each evaluation rather than keeping earlier answers, so
// N*2 follows record: 0, 2, 4, and so on.
TEST(ParserCompiled, HandlerSeesTheCurrentRecordEveryTime) {
    int record = 0;
    TQziParser parser;
    parser.OnEvaluate = [&](TQziParser&, std::string_view, const TArgumentSlots&, int, bool, Variant& value, bool& done) {
        value = Variant::Integer(record);
        done = true;
    };
    parser.SetText("N*2");
    for (record = 0; record < 5; ++record) {
        Variant v;
        parser.EvaluateCompiled(v);
        EXPECT_EQ(v, Variant::Double(record * 2));
    }
}

// RANDOM is drawn again on each evaluation. The check relies on two consecutive draws differing.
TEST(ParserCompiled, BuiltinsWithoutArgumentsAreEvaluatedEachTime) {
    TQziParser parser;
    parser.SetText("RANDOM");
    Variant first;
    Variant second;
    parser.EvaluateCompiled(first);
    parser.EvaluateCompiled(second);
    EXPECT_NE(first, second);
}

TEST(ParserBindings, HandlerBindsEachNameOnce) {
    const std::vector<std::string> fields = {"CITY", "AGE"};
    std::vector<Variant> record = {Variant::String("Paris"), Variant::Integer(30)};
    int lookups = 0;
    TQziParser parser;
    parser.OnEvaluate = [&](TQziParser& sender, std::string_view eval, const TArgumentSlots&, int, bool,
                            Variant& value, bool& done) {
        // This is a reference to the slot of the name node being evaluated. Writing through it
        // keeps the binding in the compiled tree for later evaluations.
        int32_t& binding = sender.NameBinding();
        if (binding == kNameUnbound) {
            ++lookups;
            // -2 marks a name that was looked up and is no field. Later visits skip the search and
            // still leave the name unclaimed, so Paris stays its text.
            binding = -2;  // not a field
            for (size_t i = 0; i < fields.size(); ++i)
                if (AsciiSameText(fields[i], eval)) binding = static_cast<int32_t>(i);
        }
        if (binding >= 0) {
            value = record[static_cast<size_t>(binding)];
            done = true;
        }
    };
    parser.SetText("(city = Paris) AND (age > 18) OR (AGE = 1)");
    Variant v;
    for (int i = 0; i < 10; ++i) {
        record[1] = Variant::Integer(i * 5);
        parser.EvaluateCompiled(v);
        // Ages run 0, 5, ..., 45, so AGE = 1 never holds and the result is true only from age 20
        // on.
        EXPECT_EQ(v, Variant::Boolean(i * 5 > 18)) << i;
    }
    // Four name nodes (city, Paris, age, AGE), each looked up once.
    EXPECT_EQ(lookups, 4);
    // A new text starts with unbound names.
    parser.SetText("city");
    parser.EvaluateCompiled(v);
    EXPECT_EQ(lookups, 5);
    // Evaluate builds a new tree each time: names arrive unbound.
    parser.Evaluate(v);
    parser.Evaluate(v);
    // Each Evaluate builds a fresh tree, so the single name is looked up twice more, taking the
    // count from 5 to 7.
    EXPECT_EQ(lookups, 7);
}

// Outside a handler the slot does not keep what is written to it: the next read gives kNameUnbound
// again.
TEST(ParserBindings, NameBindingOutsideAHandlerIsAScratchSlot) {
    TQziParser parser;
    parser.NameBinding() = 3;
    EXPECT_EQ(parser.NameBinding(), kNameUnbound);
}

// ---- User-defined functions ----

TEST_F(ParserFunctionsTest, PiIsDefinedAtStart) {
    // PI is the first entry. It is found in any case, has no parser and takes no arguments.
    TQziParserFunction* pi = ParserFunctions().FindFunction("pi");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi, ParserFunctions().GetFunction(0));
    EXPECT_EQ(pi->Definition(), "PI=3.14");
    EXPECT_EQ(pi->Name(), "PI");
    EXPECT_EQ(pi->Expression(), "3.14");
    EXPECT_EQ(pi->Category, "Constants");
    EXPECT_EQ(pi->Group, "<All>");
    EXPECT_EQ(pi->Description, "PI value");
    EXPECT_EQ(pi->Parser(), nullptr);
    EXPECT_EQ(pi->ArgumentCount(), 0);
}

TEST_F(ParserFunctionsTest, FunctionWithArguments) {
    ParserFunctions().AddFunction("DOUBLE(X)=X*2");
    ParserFunctions().AddFunction("JOIN(A, B)=A+'-'+B");
    EXPECT_EQ(Eval("DOUBLE(4)"), Variant::Double(8));
    EXPECT_EQ(Eval("double(4)+1"), Variant::Double(9));
    // "+" groups to the right and joins a number to a text.
    EXPECT_EQ(Eval("JOIN(1, 2)"), Variant::String("1'-'2"));
    // Missing arguments are Empty; a name that is no argument is its own text.
    EXPECT_EQ(Eval("DOUBLE"), Variant::Double(0));
    ParserFunctions().AddFunction("OTHER(X)=Y");
    EXPECT_EQ(Eval("OTHER(1)"), Variant::String("Y"));
    // A user function inside a user function is not resolved.
    ParserFunctions().AddFunction("CALLS(X)=DOUBLE(X)");
    // Inside a function body, DOUBLE(X) is treated as an unknown call and evaluates to its name.
    EXPECT_EQ(Eval("CALLS(2)"), Variant::String("DOUBLE"));
}

// Only eleven slots exist. The twelfth parameter, L, has no slot and is Empty, while K, the
// eleventh, gets 11.
TEST_F(ParserFunctionsTest, ArgumentNamedBeyondTheEleventhSlotIsEmpty) {
    ParserFunctions().AddFunction("LAST(A,B,C,D,E,F,G,H,I,J,K,L)=L");
    ParserFunctions().AddFunction("ELEVENTH(A,B,C,D,E,F,G,H,I,J,K,L)=K");
    EXPECT_EQ(Eval("LAST(1,2,3,4,5,6,7,8,9,10,11,12)"), Variant());
    EXPECT_EQ(Eval("ELEVENTH(1,2,3,4,5,6,7,8,9,10,11,12)"), Variant::Double(11));
}

// The function object keeps the slot values of its last call, and unused slots stay Empty.
TEST_F(ParserFunctionsTest, FunctionKeepsTheArgumentsOfItsLastCall) {
    TQziParserFunction& f = ParserFunctions().AddFunction("ID(X)=X");
    EXPECT_EQ(Eval("ID(3)"), Variant::Double(3));
    EXPECT_EQ(f.ArgumentValues()[0], Variant::Double(3));
    EXPECT_EQ(f.ArgumentValues()[1], Variant());
}

// A claiming handler's answer for a call stands, even though a listed function has the same name.
TEST_F(ParserFunctionsTest, HandlerClaimBeatsAFunction) {
    ParserFunctions().AddFunction("DOUBLE(X)=X*2");
    Recorder r;
    r.answer = Variant::Integer(1);
    EXPECT_EQ(Eval("DOUBLE(4)", r.Handler()), Variant::Integer(1));
}

// A function made with a parser sends names that are not its arguments to that parser's handler. Y
// arrives with isChild false even though it is an operand of X+Y. 1 plus 10 gives Integer 11.
TEST_F(ParserFunctionsTest, FunctionWithAParserAsksItsHandler) {
    TQziParser parser;
    Recorder r;
    r.answer = Variant::Integer(10);
    parser.OnEvaluate = r.Handler();
    TQziParserFunction f(&parser);
    f.SetDefinition("F(X)=X+Y");
    TArgumentSlots args{};
    args[0] = Variant::Integer(1);
    f.SetArguments(args);
    Variant v;
    f.Calculate(v);
    EXPECT_EQ(v, Variant::Integer(11));
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].eval, "Y");
    EXPECT_FALSE(r.calls[0].isChild);
}

// GetFunction returns null outside 0..Count-1, and DeleteFunction does nothing there. A refused
// definition throws and leaves the list as it was.
TEST_F(ParserFunctionsTest, ListOperations) {
    const int start = ParserFunctions().Count();
    EXPECT_EQ(ParserFunctions().GetFunction(-1), nullptr);
    EXPECT_EQ(ParserFunctions().GetFunction(start), nullptr);
    TQziParserFunction& added = ParserFunctions().AddFunction("NEWF=1");
    EXPECT_EQ(ParserFunctions().Count(), start + 1);
    EXPECT_EQ(ParserFunctions().GetFunction(start), &added);
    EXPECT_EQ(ParserFunctions().FindFunction("newf"), &added);
    ParserFunctions().DeleteFunction(start + 5);
    ParserFunctions().DeleteFunction(-1);
    EXPECT_EQ(ParserFunctions().Count(), start + 1);
    ParserFunctions().DeleteFunction(start);
    EXPECT_EQ(ParserFunctions().FindFunction("NEWF"), nullptr);
    // A refused definition adds nothing.
    EXPECT_EQ(ErrorOf([] { ParserFunctions().AddFunction("=1"); }), "Function \"=1\" is not valid.");
    EXPECT_EQ(ParserFunctions().Count(), start);
}

// Lookup ignores case and returns the first match in list order.
TEST_F(ParserFunctionsTest, FirstOfTwoEqualNamesWins) {
    ParserFunctions().AddFunction("TWICE=1");
    ParserFunctions().AddFunction("twice=2");
    EXPECT_EQ(Eval("TWICE"), Variant::Double(1));
}

// A syntax error in a function body surfaces each time the function is called.
TEST_F(ParserFunctionsTest, ExpressionErrorsComeFromTheFunctionsTree) {
    ParserFunctions().AddFunction("BAD=(1");
    EXPECT_EQ(test::EvalError("BAD"), "Compile error: syntax fault.");
    EXPECT_EQ(test::EvalError("BAD"), "Compile error: syntax fault.");
}

struct DefinitionCase {
    const char* name;
    const char* definition;
    const char* outcome;  // "NAME[ARG,ARG]=EXPRESSION", or the error message
};

class ParserDefinitions : public testing::TestWithParam<DefinitionCase> {};

// ArgumentCount always equals the number of argument names, and Definition returns the text
// exactly as given.
TEST_P(ParserDefinitions, ReadsTheDefinition) {
    TQziParserFunction f;
    std::string got;
    try {
        f.SetDefinition(GetParam().definition);
        got = f.Name() + "[";
        for (size_t i = 0; i < f.ArgumentNames().size(); ++i) got += (i ? "," : "") + f.ArgumentNames()[i];
        got += "]=" + f.Expression();
        EXPECT_EQ(f.ArgumentCount(), static_cast<int>(f.ArgumentNames().size()));
        EXPECT_EQ(f.Definition(), GetParam().definition);
    } catch (const EQziParseException& e) {
        got = e.Message();
    }
    EXPECT_EQ(got, GetParam().outcome);
}

// Only names become arguments; a number is skipped. The expression starts after the first "=".
// Without parentheses, the token right after the name is skipped and comma-separated names follow.
// A text with no "=" gives an empty name and expression, with no error.
const DefinitionCase kDefinitions[] = {
    {"constant", "PI=3.14", "PI[]=3.14"},
    {"two_arguments", "F(X,Y)=X+Y", "F[X,Y]=X+Y"},
    {"trailing_comma", "F(X,)=X", "F[X]=X"},
    {"number_is_no_argument", "F(1)=2", "F[]=2"},
    {"expression_after_first_equal", "F(X)=X=1", "F[X]=X=1"},
    {"no_name", "=1", "Function \"=1\" is not valid."},
    {"parenthesis_first", "(X)=1", "Function \"(X)=1\" is not valid."},
    {"number_first", "1=1", "Function \"1=1\" is not valid."},
    {"closing_parenthesis_second", "F)X(=1", "Function header \"F)X(\" is not valid."},
    {"unclosed_list", "F(X=1", "Function header \"F(X\" is not valid."},
    {"opening_parenthesis_in_list", "F(X(Y)=1", "Function header \"F(X(Y)\" is not valid."},
    {"names_join_across_spaces", "F(X Y)=1", "F[XY]=1"},
    {"semicolon_is_part_of_a_name", "F(X;Y)=1", "F[X;Y]=1"},
    {"operator_between_names", "F(X+Y)=1", "Function parse error: delimitor \",\" expected between arguments."},
    {"tokens_after_list_ignored", "F(X) junk=1", "F[X]=1"},
    {"list_without_parentheses", "F,X,Y=X", "F[X,Y]=X"},
    {"list_without_parentheses_first_token_skipped", "F+X=X", "F[X]=X"},
    {"closing_in_unparenthesised_list", "F,X)=1", "Function header \"F,X)\" is not valid."},
    {"no_equal_sign", "F(X)", "[]="},
    {"empty_definition", "", "[]="},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserDefinitions, testing::ValuesIn(kDefinitions),
                         [](const testing::TestParamInfo<DefinitionCase>& info) { return std::string(info.param.name); });

// A failed definition keeps what was read before the fault: the name, the expression, and the
// arguments up to B. A later SetDefinition clears them all.
TEST(ParserDefinitionErrors, FieldsKeepWhatWasRead) {
    TQziParserFunction f;
    EXPECT_EQ(ErrorOf([&] { f.SetDefinition("G(A, B+C)=A*2"); }),
              "Function parse error: delimitor \",\" expected between arguments.");
    EXPECT_EQ(f.Name(), "G");
    EXPECT_EQ(f.Definition(), "G(A, B+C)=A*2");
    EXPECT_EQ(f.Expression(), "A*2");
    EXPECT_EQ(f.ArgumentNames(), (std::vector<std::string>{"A", "B"}));
    // A new definition starts from nothing.
    f.SetDefinition("K=1");
    EXPECT_EQ(f.ArgumentCount(), 0);
    EXPECT_EQ(f.Name(), "K");
}

// A definition with no "=" is added without error but has an empty name, so no lookup finds it.
TEST(ParserDefinitionErrors, FunctionWithoutNameIsNeverFound) {
    TQziParserFunctions list;
    list.AddFunction("no equal sign");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetFunction(0)->Name(), "");
    EXPECT_EQ(list.FindFunction("no"), nullptr);
}

}  // namespace
}  // namespace qz
