/*
 * Parses and evaluates an expression text and keeps the process-wide list of user-defined
 * functions. TQziParser either parses afresh at each Evaluate, or compiles once and keeps the
 * lexer, the built tree and, when bound names are set, a fast tree for EvaluateCompiled. Both
 * kinds of tree send names back to ResolveNode, which consults the OnEvaluate handler and the
 * functions in an order set by ProcessBeforeEvent. A function parses its header when its
 * definition is set and its body at its first Calculate. Every change to the function list bumps a
 * version counter that fast trees compare against.
 */
#include "expr/QziPars.h"

#include <atomic>
#include <vector>

#include "expr/QziParseError.h"
#include "platform/Text.h"

namespace qz {
namespace {

// Points `slot` at `target` for the lifetime of the guard, then back at what it was.
class TBindingScope {
public:
    // saved_ takes the slot's old pointer before the slot is pointed at target.
    TBindingScope(int32_t*& slot, int32_t& target) : slot_(slot), saved_(slot) { slot_ = &target; }
    // Runs during exception unwinding too, so an outer resolution gets its own binding back.
    ~TBindingScope() { slot_ = saved_; }
    TBindingScope(const TBindingScope&) = delete;
    TBindingScope& operator=(const TBindingScope&) = delete;

private:
    int32_t*& slot_;
    int32_t* saved_;
};

// Read by the fast trees of filters that run on several threads at once.
std::atomic<uint64_t> gFunctionNamesVersion{0};

}  // namespace

// Relaxed: the value is only compared with a version remembered earlier, and nothing else is read
// through it.
uint64_t ParserFunctionNamesVersion() { return gFunctionNamesVersion.load(std::memory_order_relaxed); }

// ---- TQziParser ----

TQziParser::TQziParser() = default;

TQziParser::~TQziParser() { Discard(); }

// Fast tree first, then tree, then lexer: each refers into the next.
void TQziParser::Discard() {
    fast_.reset();
    tree_.reset();
    lexer_.reset();
}

void TQziParser::SetText(std::string_view text) {
    Discard();
    // The compiled state was dropped, so the next EvaluateCompiled compiles the new text.
    text_ = std::string(text);
}

void TQziParser::Evaluate(Variant& value) {
    Parse(true);
    value = lastValue_;
}

void TQziParser::Parse(bool evaluate) {
    TExpLexer lexer;
    lexer.SetText(text_);
    lexer.ReadAll();
    // Declared after lexer, so it is destroyed first; its nodes refer to the lexer's tokens.
    const std::unique_ptr<TExpNode> root = TExpNode::Create(this, lexer);
    root->Build();
    // Parse(false) only checks the text: Build raises on a syntax error.
    if (!evaluate) return;
    Variant v;
    root->Calculate(v);
    // lastValue_ changes only once Calculate has succeeded.
    lastValue_ = std::move(v);
}

void TQziParser::Compile() {
    // If any later step raises, the members stay empty and the next call compiles again.
    Discard();
    auto lexer = std::make_unique<TExpLexer>();
    lexer->SetText(text_);
    lexer->ReadAll();
    std::unique_ptr<TExpNode> root = TExpNode::Create(this, *lexer);
    root->Build();
    std::unique_ptr<TFastTree> fast;
    // With no bound names, EvaluateCompiled always uses the tree's own evaluation.
    if (boundNames_ != nullptr) fast = std::make_unique<TFastTree>(*root, *boundNames_);
    lexer_ = std::move(lexer);
    tree_ = std::move(root);
    fast_ = std::move(fast);
}

// Takes effect only at the next Compile.
void TQziParser::SetBoundNames(TBoundNames* names) { boundNames_ = names; }

bool TQziParser::DrawsInOrder() {
    if (!tree_) Compile();
    // Every node, without recursion: a tree may be as deep as its text is long.
    std::vector<const TExpNode*> pending{tree_.get()};
    // Stops at the first node whose built-in draws in order.
    while (!pending.empty()) {
        const TExpNode* node = pending.back();
        pending.pop_back();
        if (BuiltinDrawsInOrder(node->Builtin())) return true;
        for (int i = 0; i < node->ChildCount(); ++i) pending.push_back(&node->GetChild(i));
    }
    return false;
}

void TQziParser::EvaluateCompiled(Variant& value) { value = EvaluateCompiledValue(); }

const Variant& TQziParser::EvaluateCompiledValue() {
    if (!tree_) Compile();
    // The fast tree relies on the handler being consulted first, and must not be re-entered by a
    // handler evaluating this parser again.
    if (fast_ && !fast_->Busy() && !ProcessBeforeEvent && OnEvaluate) {
        // On failure lastValue_ keeps the previous value.
        fast_->Evaluate(lastValue_);
    } else {
        Variant v;
        tree_->Calculate(v);
        lastValue_ = std::move(v);
    }
    return lastValue_;
}

void TQziParser::ResolveNode(TExpNode& node, const TArgumentSlots& args, Variant& value) {
    ResolveNameBound(node.Token()->Text, args, node.Parent() != nullptr, value, node.Binding());
}

void TQziParser::ResolveName(std::string_view name, const TArgumentSlots& args, bool isChild, Variant& value) {
    int32_t binding = kNameUnbound;
    ResolveNameBound(name, args, isChild, value, binding);
}

void TQziParser::ResolveNameBound(std::string_view name, const TArgumentSlots& args, bool isChild, Variant& value,
                                  int32_t& binding) {
    // The handler can reach this node's binding through NameBinding for the length of this call.
    const TBindingScope scope(binding_, binding);
    const bool handler = static_cast<bool>(OnEvaluate);
    bool done = false;
    if (!ProcessBeforeEvent && handler) {
        OnEvaluate(*this, name, args, kArgumentSlotCount, isChild, value, done);
        if (done) return;
    }
    // Unless the handler ran first and declined, the value starts as the name's own text.
    if (ProcessBeforeEvent || !handler) value.SetString(name);
    // A function of the same name overrides the value the handler left.
    if (TQziParserFunction* function = ParserFunctions().FindFunction(name)) {
        function->SetArguments(args);
        function->Calculate(value);
        return;
    }
    if (ProcessBeforeEvent && handler) OnEvaluate(*this, name, args, kArgumentSlotCount, isChild, value, done);
}

int32_t& TQziParser::NameBinding() {
    // Outside a resolution, writes go to a scratch that each call resets to unbound.
    if (binding_ != nullptr) return *binding_;
    scratchBinding_ = kNameUnbound;
    return scratchBinding_;
}

// ---- TQziParserFunction ----

TQziParserFunction::TQziParserFunction(TQziParser* parser) : parser_(parser) {}

TQziParserFunction::~TQziParserFunction() {
    tree_.reset();
    lexer_.reset();
}

void TQziParserFunction::SetDefinition(std::string_view text) {
    // Bumped before parsing, so a failing definition still counts as a change.
    ++gFunctionNamesVersion;
    tree_.reset();
    lexer_.reset();
    argumentNames_.clear();
    definition_ = std::string(text);
    expression_.clear();
    name_.clear();

    const size_t equal = definition_.find('=');
    // Without "=" the function keeps an empty name.
    if (equal == std::string::npos) return;
    const std::string header = definition_.substr(0, equal);
    expression_ = definition_.substr(equal + 1);

    TExpLexer lexer;
    lexer.SetText(header);
    const TExpToken* token = lexer.FirstToken();
    if (token == nullptr || token->Kind != ekName) throw EQziParseException(msg::FunctionNotValid(definition_));
    name_ = token->Text;

    token = lexer.NextToken();
    // "PI=3.14": the header "PI" is one token, so the function has no arguments.
    if (token == nullptr) return;  // a constant
    // A list in parentheses must open with "("; a list without them starts after the token
    // that follows the name, which is not itself an argument.
    bool parenthesised = false;
    // "F(a, b)=a+b": tokens F ( a , b ); a and b are stored, and ")" ends the header.
    if (token->Kind == ekParenthesis) {
        if (token->Text != "(") throw EQziParseException(msg::FunctionHeaderNotValid(header));
        parenthesised = true;
    }
    bool nameExpected = true;
    while ((token = lexer.NextToken()) != nullptr) {
        if (token->Kind == ekParenthesis) {
            if (parenthesised && token->Text == ")") return;
            throw EQziParseException(msg::FunctionHeaderNotValid(header));
        }
        if (!nameExpected) {
            if (token->Kind != ekComma) throw EQziParseException(msg::DelimiterExpected(","));
            nameExpected = true;
        } else if (token->Kind == ekName) {
            argumentNames_.emplace_back(token->Text);
            nameExpected = false;
        }
        // In the name-expected state, commas, numbers and operators are skipped.
    }
    // The end of the header was reached without ")".
    if (parenthesised) throw EQziParseException(msg::FunctionHeaderNotValid(header));
}

void TQziParserFunction::SetArguments(const TArgumentSlots& args) { argumentValues_ = args; }

void TQziParserFunction::Calculate(Variant& result) {
    // A syntax error in the body surfaces here and again at every call, since tree_ stays empty.
    if (!tree_) {
        auto lexer = std::make_unique<TExpLexer>();
        lexer->SetText(expression_);
        lexer->ReadAll();
        std::unique_ptr<TExpNode> root = TExpNode::Create(this, *lexer);
        root->Build();
        lexer_ = std::move(lexer);
        tree_ = std::move(root);
    }
    tree_->Calculate(result);
}

void TQziParserFunction::ResolveNode(TExpNode& node, const TArgumentSlots& args, Variant& value) {
    ResolveName(&node, node.Token()->Text, args, kArgumentSlotCount, value);
}

void TQziParserFunction::ResolveName(TExpNode* node, std::string_view name, const TArgumentSlots& args,
                                     int /*argCount*/, Variant& value) {
    // The first argument name that matches by AsciiSameText wins.
    for (size_t i = 0; i < argumentNames_.size(); ++i) {
        if (!AsciiSameText(argumentNames_[i], name)) continue;
        // A call passes 11 values; an argument named beyond them receives none.
        if (i < argumentValues_.size())
            value = argumentValues_[i];
        else
            value.Clear();
        return;
    }
    // Functions made by AddFunction have no parser, so any other name leaves value as it was.
    if (parser_ == nullptr) return;
    int32_t scratch = kNameUnbound;
    parser_->ResolveNameBound(name, args, false, value, node != nullptr ? node->Binding() : scratch);
}

// ---- TQziParserFunctions ----

TQziParserFunctions::~TQziParserFunctions() {
    while (!items_.empty()) items_.pop_back();
}

TQziParserFunction& TQziParserFunctions::AddFunction(std::string_view definition) {
    // Definitions that raise leave the list unchanged.
    auto function = std::make_unique<TQziParserFunction>(nullptr);
    function->SetDefinition(definition);
    items_.push_back(std::move(function));
    // Bumped again once the function is in the list.
    ++gFunctionNamesVersion;
    return *items_.back();
}

void TQziParserFunctions::DeleteFunction(int index) {
    // An index out of range is ignored.
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
    ++gFunctionNamesVersion;
}

TQziParserFunction* TQziParserFunctions::GetFunction(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

TQziParserFunction* TQziParserFunctions::FindFunction(std::string_view name) const {
    // The first match in list order wins; a later function of the same name is never found.
    for (const std::unique_ptr<TQziParserFunction>& function : items_)
        if (AsciiSameText(function->Name(), name)) return function.get();
    return nullptr;
}

TQziParserFunctions& ParserFunctions() {
    struct TStartList {
        TQziParserFunctions list;
        TStartList() {
            TQziParserFunction& pi = list.AddFunction("PI=3.14");
            pi.Category = "Constants";
            pi.Group = "<All>";
            pi.Description = "PI value";
        }
    };
    // Made on first use; PI is added once.
    static TStartList functions;
    return functions.list;
}

}  // namespace qz
