// Helpers shared by the expression engine's tests: token lists and trees as compact text, and
// evaluation of a text with or without a name handler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "expr/QziLexer.h"
#include "expr/QziPars.h"
#include "expr/QziTree.h"
#include "platform/Errors.h"
#include "platform/Variant.h"

namespace qz::test {

inline const char* KindName(TExpTokenKind kind) {
    switch (kind) {
        case ekNone: return "none";
        case ekName: return "name";
        case ekNumber: return "num";
        case ekParenthesis: return "paren";
        case ekOperator: return "op";
        case ekComma: return "comma";
    }
    return "?";
}

// "name:x | op:<= | num:3"
inline std::string TokenListText(const TExpLexer& lexer) {
    std::string s;
    for (const TExpToken& t : lexer.Tokens()) {
        if (!s.empty()) s += " | ";
        s += KindName(t.Kind);
        s += ':';
        s += t.Text;
    }
    return s;
}

inline std::string Lex(std::string_view text) {
    TExpLexer lexer;
    lexer.SetText(text);
    lexer.ReadAll();
    return TokenListText(lexer);
}

// A tree as text: an empty node is {}, a leaf its token, an operator node (L op R), or
// (X !) and (NOT X) for the one-operand forms, a call F(a, b).
inline std::string TreeText(const TExpNode& node) {
    const TExpToken* token = node.Token();
    if (token == nullptr) return "{}";
    const std::string text(token->Text);
    if (node.ChildCount() == 0) return text;
    if (token->Kind == ekOperator) {
        if (node.ChildCount() == 1) {
            const std::string operand = TreeText(node.GetChild(0));
            return IndexOfText(text, Operators) == 16 ? "(" + text + " " + operand + ")" : "(" + operand + " " + text + ")";
        }
        return "(" + TreeText(node.GetChild(0)) + " " + text + " " + TreeText(node.GetChild(1)) + ")";
    }
    std::string s = text + "(";
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (i > 0) s += ", ";
        s += TreeText(node.GetChild(i));
    }
    return s + ")";
}

// A lexer and the tree built from its tokens, kept together (the tree refers to the tokens).
struct TBuiltTree {
    std::unique_ptr<TExpLexer> lexer = std::make_unique<TExpLexer>();
    std::unique_ptr<TExpNode> root;
};

inline TBuiltTree BuildTree(std::string_view text, TExpOwner* owner = nullptr) {
    TBuiltTree tree;
    tree.lexer->SetText(text);
    tree.lexer->ReadAll();
    tree.root = TExpNode::Create(owner, *tree.lexer);
    tree.root->Build();
    return tree;
}

inline std::string ShapeOf(std::string_view text) { return TreeText(*BuildTree(text).root); }

// The message of the error that running f raises, or "no error".
template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();  // the whole message, also when it holds a NUL character
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Evaluates text with a fresh parser (no handler unless one is given).
inline Variant Eval(std::string_view text, TOnEvaluate handler = nullptr) {
    TQziParser parser;
    parser.SetText(text);
    parser.OnEvaluate = std::move(handler);
    Variant v;
    parser.Evaluate(v);
    return v;
}

inline std::string EvalError(std::string_view text, TOnEvaluate handler = nullptr) {
    return ErrorOf([&] { Eval(text, handler); });
}

// text repeated count times, joined by separator.
inline std::string Repeat(std::string_view text, int count, std::string_view separator = "") {
    std::string s;
    s.reserve((text.size() + separator.size()) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += separator;
        s += text;
    }
    return s;
}

}  // namespace qz::test
