// The expression tree. A tree is built from a lexer's tokens by splitting them recursively:
// enclosing parentheses are removed, the expression is split at its loosest operator outside
// parentheses, or it is recognised as a function call with its arguments. Every node of a built
// tree is one of four shapes:
//   leaf           one name or number token, no children
//   operator node  an operator token; left and right operand ("!" keeps only its left operand
//                  and "NOT" only its right one when the other side is empty)
//   function call  a name token, one child per argument
//   empty node     no token (an absent operand or argument); evaluates to Null
//
// Limits: parentheses nested deeper than kMaxExpressionDepth, or a tree deeper than
// kMaxExpressionDepth levels (the root is level 1; each operand or argument is one level
// deeper), are refused with "Compile error: expression too complex.". Building works without
// recursion and in O(n log n) for n tokens. Evaluation recurses along the tree; when the
// calling thread's share of stack is used up, the evaluation goes on on a thread with a large
// stack while the caller waits (see QziDeepStack.h), so any tree within the limits evaluates,
// from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "expr/QziBuiltins.h"
#include "expr/QziLexer.h"
#include "platform/Variant.h"

namespace qz {

inline constexpr int kMaxExpressionDepth = 10000;

// The argument values that a name receives: exactly 11 slots; slot i holds argument i, the
// slots beyond the call's arguments (all of them for a plain name) hold Empty.
inline constexpr int kArgumentSlotCount = 11;
using TArgumentSlots = std::array<Variant, kArgumentSlotCount>;

// The value of a name node's binding before its owner has set one.
inline constexpr int32_t kNameUnbound = -1;

class TExpNode;

// Whoever a tree belongs to: it gives the values of the names that the tree does not compute
// itself (fields, constants, user-defined functions, a function's own arguments).
class TExpOwner {
public:
    // node is the name node; args its argument values; value arrives holding the name's text
    // without one leading "[" and one trailing "]", and leaves holding the name's value.
    virtual void ResolveNode(TExpNode& node, const TArgumentSlots& args, Variant& value) = 0;

protected:
    ~TExpOwner() = default;
};

class TExpNode {
public:
    // An empty node without owner. Trees are made by Create and Build.
    TExpNode() = default;
    // An unbuilt root over tokens; the tokens are not owned and must outlive the tree.
    static std::unique_ptr<TExpNode> Create(TExpOwner* owner, std::span<const TExpToken* const> tokens);
    // The same over every token of a lexer, which must outlive the tree.
    static std::unique_ptr<TExpNode> Create(TExpOwner* owner, const TExpLexer& lexer);
    ~TExpNode();
    TExpNode(const TExpNode&) = delete;
    TExpNode& operator=(const TExpNode&) = delete;

    // Builds the tree below this root from its tokens. Raises EQziParseException with
    // "Compile error: syntax fault.", "Compile error: parenthesis mismatch.",
    // "Function parse error." or "Compile error: expression too complex.". Called once; after
    // an error the tree is to be freed.
    void Build();

    // The node's own token: the operator, the function name, or the leaf's name or number;
    // nullptr for an empty node.
    const TExpToken* Token() const { return token_; }
    // A built node holds exactly its own token (none for an empty node). Before Build, a root
    // holds every token it was created with.
    int TokenCount() const;
    const TExpToken* GetToken(int index) const;

    int ChildCount() const { return childCount_; }
    // Raises EListError "List index out of bounds (index)" outside the children.
    TExpNode& GetChild(int index) const;
    TExpNode* Parent() const { return parent_; }
    TExpOwner* Owner() const { return owner_; }
    // 1 for the root, one more for each operand or argument level.
    int Level() const { return level_; }
    // Asked of the root of a built tree: the number of levels of the tree (1 for a root that
    // is a leaf or empty).
    int Height() const;
    // The built-in function this node calls, resolved once when the tree is built; nullptr
    // for a name that goes to the owner and for every other node.
    TBuiltinFunction Builtin() const { return shape_ == TShape::Builtin ? payload_.builtin : nullptr; }

    // The value of this node. Raises the value rules' errors, "Calculate error: syntax tree
    // fault." for an operator whose operands do not fit it, and whatever the owner raises.
    void Calculate(Variant& value);
    // Evaluates the node's arguments (the first 11) and lets the owner give the name's value.
    void EvaluateName(Variant& value);

    // A slot that the owner may use to remember what this name stands for, so that a tree
    // evaluated many times resolves each name once (a field name to its field index, say).
    // kNameUnbound until the owner sets it; the tree itself never reads it.
    int32_t& Binding() { return binding_; }

private:
    friend class TTreeBuilder;
    friend class TNodeArgs;
    friend class TFastTree;

    // Held by the root only: the memory of every other node of the tree, and the tokens
    // before Build.
    struct TStore;

    // What evaluation does with the node, decided once when it is built.
    enum class TShape : uint8_t { Empty, Text, Number, Name, Call, Builtin, Operator };

    void CalculateHere(Variant& value);
    void CalculateOperator(Variant& value);

    TExpOwner* owner_ = nullptr;
    TExpNode* parent_ = nullptr;
    TExpNode* children_ = nullptr;  // the first child; the others follow it in memory
    const TExpToken* token_ = nullptr;
    union {
        double number;             // Number: the leaf's value
        TBuiltinFunction builtin;  // Builtin: the function called
        TArgumentSlots* slots;     // Call: argument slots kept from one evaluation to the next
    } payload_{};
    std::unique_ptr<TStore> store_;  // the root only
    int32_t childCount_ = 0;
    int32_t level_ = 1;
    int32_t binding_ = kNameUnbound;
    int8_t operator_ = 0;  // operator node: the 1-based row in Operators, 0 when not listed
    TShape shape_ = TShape::Empty;
    bool numberOverflows_ = false;  // a number leaf too large for a Double
    bool slotsBusy_ = false;
};

}  // namespace qz
