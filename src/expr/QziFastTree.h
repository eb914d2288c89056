// The fast tree: an evaluator's built tree specialised once, for evaluating it again and again
// (a filter for every record), with the same values, the same errors and the same order of
// evaluation as the tree's own evaluation.
//
// It is made when the tree is compiled, from what is known then:
//   - constants (number leaves, texts, empty nodes) are made into their values once;
//   - a name that the owner binds to a field reads the field's value in place through the
//     owner's FieldValue, without an event and without a copy;
//   - a name that the owner leaves as it is (no field: its own text) is that text, unless a
//     user-defined function of that name exists when it is evaluated;
//   - comparisons, AND, OR and the other operators evaluate their operands in place, and
//     compare the commonest pairs of values (two 8-bit texts; two numbers or dates that
//     compare as Doubles) directly; any other pair goes through the value rules;
//   - everything else (built-in calls, calls that go to the owner, names the owner does not
//     bind, number leaves beyond the Double range, operators whose operands do not fit them)
//     is evaluated by the tree's own evaluation, at the same point.
// Operator results are kept in the fast tree's nodes and reused, so an evaluation allocates
// nothing for a value whose text fits the buffer of the previous one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/QziOperators.h"
#include "expr/QziTree.h"
#include "platform/Variant.h"

namespace qz {

// What the owner's name handler does with a name, known once for good when the fast tree is
// made.
struct TNameBinding {
    enum class TKind : uint8_t {
        General,    // nothing known: the name goes to the owner at every evaluation
        Field,      // claimed at every evaluation with the value FieldValue(Field)
        Unclaimed,  // left holding Text and not claimed, at every evaluation
    };
    TKind Kind = TKind::General;
    int32_t Field = -1;
    std::string Text;
};

// The owner's side of the fast tree, for a TQziParser whose OnEvaluate handler is consulted
// before the user-defined functions (ProcessBeforeEvent off).
class TBoundNames {
public:
    // arrived: a name's text as the handler receives it (the token's text without one leading
    // "[" and one trailing "]").
    virtual TNameBinding BindName(std::string_view arrived) = 0;
    // The value of a name bound to field, as the handler would give it now. The reference
    // must stay valid and unchanged until the evaluation ends.
    virtual const Variant& FieldValue(int32_t field) = 0;

protected:
    ~TBoundNames() = default;
};

class TFastTree {
public:
    // A fast tree over the built tree of root, whose owner is the TQziParser whose handler
    // names stand for. root and names must outlive it.
    TFastTree(TExpNode& root, TBoundNames& names);
    ~TFastTree();
    TFastTree(const TFastTree&) = delete;
    TFastTree& operator=(const TFastTree&) = delete;

    // value := the root's value, as root.Calculate would give it; unchanged when the
    // evaluation fails.
    void Evaluate(Variant& value);
    // True while Evaluate runs (a handler evaluating the same tree again must not reuse the
    // fast tree's values under evaluation).
    bool Busy() const { return busy_; }
    // The number of nodes that the tree's own evaluation computes at every evaluation (for
    // tests).
    int GeneralNodeCount() const;
    int NodeCount() const { return static_cast<int>(nodes_.size()); }

private:
    enum class TKind : uint8_t { General, Constant, Field, Unclaimed, Compare, Logic, Unary, Binary };
    struct TNode {
        TKind kind = TKind::General;
        TOperatorRank op = orUnlisted;
        int32_t field = -1;
        uint32_t left = 0;
        uint32_t right = 0;
        TExpNode* node = nullptr;  // the tree's node
        // Constant, Unclaimed: the value; otherwise the value computed at the last evaluation.
        Variant value;
        // Unclaimed: the value when a user-defined function has the name.
        std::unique_ptr<Variant> fallback;
        // Unclaimed: whether a user-defined function has the name, as of the version of the
        // functions' names it was looked up in (none yet: the largest value).
        uint64_t functionsVersion = UINT64_MAX;
        bool hasFunction = false;
    };

    const Variant& Operand(uint32_t index);
    const Variant& EvaluateNode(uint32_t index);

    std::vector<TNode> nodes_;  // the root first
    TBoundNames& names_;
    int height_ = 1;
    bool busy_ = false;
};

}  // namespace qz
