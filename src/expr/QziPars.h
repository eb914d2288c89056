// The evaluator component and the user-defined functions.
//
// TQziParser evaluates an expression text. Names that the engine does not compute itself (its
// operators and built-in functions never reach it) are resolved by ResolveName: the OnEvaluate
// handler and the user-defined functions of ParserFunctions are consulted, in the order that
// ProcessBeforeEvent selects.
//
// Evaluating one text many times (a filter for every record):
//
//     TQziParser parser;
//     parser.OnEvaluate = handler;        // set before the first evaluation
//     parser.SetText(filter);
//     for (each record) {
//         Variant v;
//         parser.EvaluateCompiled(v);     // parses at the first call, then reuses the tree
//         ...
//     }
//
// EvaluateCompiled gives the same values and raises the same errors as Evaluate, which parses
// the text afresh at every call: a text that does not parse raises its error at the first
// EvaluateCompiled (and again at every later one), never earlier. Compile() parses at a moment
// of the caller's choosing instead.
//
// Name bindings: every name node of a compiled tree carries one integer slot, kNameUnbound
// until the handler sets it. Inside OnEvaluate, Sender.NameBinding() is the slot of the name
// being resolved; a handler can store there what the name stands for (a field index, say) the
// first time it sees the name, and read it on every later evaluation instead of comparing
// texts. The slots live as long as the compiled tree: SetText and Compile start again with
// unbound slots. Evaluate builds a new tree every time, so its slots always arrive unbound.
//
// The fast tree: a handler whose answers for a name never change (a field's value, or the name
// left as it is) can say so once through SetBoundNames. Compile then also makes the tree into
// a fast tree (QziFastTree.h), and EvaluateCompiled evaluates that one, with the same values
// and errors, as long as ProcessBeforeEvent stays off and OnEvaluate is set. Without bound
// names every evaluation walks the tree itself, asking the handler for each name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/QziFastTree.h"
#include "expr/QziLexer.h"
#include "expr/QziTree.h"
#include "platform/Variant.h"

namespace qz {

class TQziParser;

// The handler that gives names their values.
//   Sender   the parser evaluating the name
//   Eval     the name as written (brackets and quote characters included)
//   Args     the argument values of the call; slots beyond its arguments hold Empty
//   ArgCount the number of slots, always 11
//   IsChild  false only when the whole expression is this name or call
//   Value    on entry the name's text (see ResolveName), on return the name's value
//   Done     set to claim the name; Value is then its value
// The handler may run on the engine's deep-stack thread while the evaluating thread waits
// (QziDeepStack.h).
using TOnEvaluate = std::function<void(TQziParser& Sender, std::string_view Eval, const TArgumentSlots& Args,
                                       int ArgCount, bool IsChild, Variant& Value, bool& Done)>;

class TQziParser final : public TExpOwner {
public:
    TQziParser();
    ~TQziParser();
    TQziParser(const TQziParser&) = delete;
    TQziParser& operator=(const TQziParser&) = delete;

    // When true, the user-defined functions are consulted before OnEvaluate.
    bool ProcessBeforeEvent = false;
    // Resolves names; may be empty.
    TOnEvaluate OnEvaluate;

    const std::string& Text() const { return text_; }
    // Sets the expression; a compiled tree of the previous text is discarded.
    void SetText(std::string_view text);

    // The value of the last successful evaluation; Empty at first.
    const Variant& LastValue() const { return lastValue_; }

    // Parse(true), then value := LastValue.
    void Evaluate(Variant& value);
    // Lexes Text, builds its tree and, with evaluate, computes it into LastValue; the tree and
    // the lexer are freed afterwards, also on error (LastValue then keeps its value). Without
    // evaluate it only checks the syntax.
    void Parse(bool evaluate);

    // Lexes and builds Text, keeping the tree for EvaluateCompiled. On error nothing is kept
    // and the error is raised.
    void Compile();
    bool IsCompiled() const { return tree_ != nullptr; }
    // Compiles first when no tree is kept, then evaluates the kept tree into LastValue and
    // value, exactly as Evaluate would.
    void EvaluateCompiled(Variant& value);
    // The same, giving LastValue itself.
    const Variant& EvaluateCompiledValue();
    // Names bound once for the fast tree, or nullptr (the default) for none; they must
    // outlive the parser's compiled tree. Taken into account by the next Compile.
    void SetBoundNames(TBoundNames* names);
    // The fast tree of the compiled tree, or nullptr.
    const TFastTree* CompiledFastTree() const { return fast_.get(); }
    // The kept tree, or nullptr.
    const TExpNode* CompiledTree() const { return tree_.get(); }
    // Whether the expression calls a built-in whose results depend on the calls before it
    // (RANDOM): compiled first when no tree is kept (raising its errors).
    bool DrawsInOrder();

    // Gives the value of a name:
    //   1. unless ProcessBeforeEvent, OnEvaluate is asked first; a handler that sets Done
    //      decides the value;
    //   2. with ProcessBeforeEvent or without a handler, value := name (brackets kept);
    //   3. a user-defined function of that name (ParserFunctions) gives the value;
    //   4. otherwise, with ProcessBeforeEvent, OnEvaluate is asked (Done not looked at).
    // A name nobody claims keeps the value it arrived with, or that the handler left.
    void ResolveName(std::string_view name, const TArgumentSlots& args, bool isChild, Variant& value);
    // The same, with the binding slot of the name's node (see the top of this file).
    void ResolveNameBound(std::string_view name, const TArgumentSlots& args, bool isChild, Variant& value,
                          int32_t& binding);

    // Inside OnEvaluate: the binding slot of the name being resolved. Outside, or for a name
    // resolved without a node, a slot that is forgotten after the call.
    int32_t& NameBinding();

private:
    void ResolveNode(TExpNode& node, const TArgumentSlots& args, Variant& value) override;
    void Discard();

    std::string text_;
    Variant lastValue_;
    std::unique_ptr<TExpLexer> lexer_;  // declared before the tree: the tree is freed first
    std::unique_ptr<TExpNode> tree_;
    std::unique_ptr<TFastTree> fast_;  // over tree_: freed before it
    TBoundNames* boundNames_ = nullptr;
    int32_t* binding_ = nullptr;
    int32_t scratchBinding_ = kNameUnbound;
};

// A user-defined function or constant, made from a definition "name(arguments)=expression"
// ("PI=3.14", "DOUBLE(X)=X*2"). Its expression is evaluated as a tree of its own, in which the
// argument names stand for the values of the call's arguments.
class TQziParserFunction : public TExpOwner {
public:
    // parser: the component whose names the function's expression may use; nullptr for the
    // functions of ParserFunctions.
    explicit TQziParserFunction(TQziParser* parser = nullptr);
    virtual ~TQziParserFunction();
    TQziParserFunction(const TQziParserFunction&) = delete;
    TQziParserFunction& operator=(const TQziParserFunction&) = delete;

    // Reads a definition. Without "=", the function has an empty name and expression. Raises
    // EQziParseException "Function "D" is not valid." when the text before "=" does not start
    // with a name, "Function header "H" is not valid." for a badly parenthesised argument
    // list, and "Function parse error: delimitor "," expected between arguments." when two
    // argument names are not separated by a comma. On error the fields keep what was read.
    void SetDefinition(std::string_view text);
    // Copies the 11 argument values of a call.
    void SetArguments(const TArgumentSlots& args);
    // Evaluates the expression into result. The tree is built at the first call after
    // SetDefinition and kept.
    virtual void Calculate(Variant& result);
    // Gives the value of a name inside the expression: an argument name gives its argument's
    // value; any other name goes to the parser, if there is one; otherwise it stays its text.
    // node and argCount are not used (node may be nullptr).
    void ResolveName(TExpNode* node, std::string_view name, const TArgumentSlots& args, int argCount, Variant& value);

    const std::string& Definition() const { return definition_; }
    const std::string& Name() const { return name_; }
    const std::string& Expression() const { return expression_; }
    TQziParser* Parser() const { return parser_; }
    int ArgumentCount() const { return static_cast<int>(argumentNames_.size()); }
    const std::vector<std::string>& ArgumentNames() const { return argumentNames_; }
    const TArgumentSlots& ArgumentValues() const { return argumentValues_; }

    // Catalogue texts; evaluation does not use them.
    std::string Description;
    std::string Category;
    std::string Group;

private:
    void ResolveNode(TExpNode& node, const TArgumentSlots& args, Variant& value) override;

    std::string definition_;
    std::string name_;
    std::string expression_;
    TQziParser* parser_;
    std::vector<std::string> argumentNames_;
    TArgumentSlots argumentValues_;
    std::unique_ptr<TExpLexer> lexer_;  // the expression's tree and its tokens, once built
    std::unique_ptr<TExpNode> tree_;
};

// A list that owns its functions.
class TQziParserFunctions {
public:
    TQziParserFunctions() = default;
    ~TQziParserFunctions();
    TQziParserFunctions(const TQziParserFunctions&) = delete;
    TQziParserFunctions& operator=(const TQziParserFunctions&) = delete;

    // A new function without parser, made from definition and appended. When the definition
    // is refused, nothing is appended and the error is raised.
    TQziParserFunction& AddFunction(std::string_view definition);
    // Frees the function at index, when there is one.
    void DeleteFunction(int index);
    // The function at index, or nullptr outside the list.
    TQziParserFunction* GetFunction(int index) const;
    // The first function whose name equals name, ASCII letter case ignored, or nullptr.
    TQziParserFunction* FindFunction(std::string_view name) const;
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<std::unique_ptr<TQziParserFunction>> items_;
};

// The user-defined functions of the whole process. At start it holds the constant PI
// ("PI=3.14", Category "Constants", Group "<All>", Description "PI value"). Evaluations share
// it, and its functions keep the arguments of their latest call: evaluate on one thread at a
// time.
TQziParserFunctions& ParserFunctions();

// Changes whenever a function is added to or deleted from a list of functions, or given a
// definition (and so perhaps another name): while it stays the same, a name that no function of
// ParserFunctions had still has none.
uint64_t ParserFunctionNamesVersion();

}  // namespace qz
