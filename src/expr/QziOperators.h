// What an operator node does with its operand values, once they are evaluated: one set of rules
// for the tree's own evaluation (QziTree.cpp) and for the fast tree (QziFastTree.cpp).
#pragma once

#include <cstdint>

#include "expr/QziValues.h"
#include "platform/Variant.h"

namespace qz {

// Rows of Operators (the operator node's 1-based row; 0 for an operator not listed).
enum TOperatorRank : int8_t {
    orUnlisted = 0,
    orAdd = 1,
    orSubtract,
    orMultiply,
    orDivide,
    orPower,
    orFactorial,
    orEqual,
    orLess,
    orGreater,
    orLessEqual,
    orGreaterEqual,
    orNotEqual,
    orNotEqual2,
    orAnd,
    orOr,
    orNot,
};

inline bool IsComparison(TOperatorRank op) { return op >= orEqual && op <= orNotEqual2; }

// Whether a comparison operator holds for the order of its operands.
inline bool HoldsComparison(TOperatorRank op, TCompareResult c) {
    switch (op) {
        case orEqual: return c == TCompareResult::Equal;
        case orLess: return c == TCompareResult::Less;
        case orGreater: return c == TCompareResult::Greater;
        case orLessEqual: return c != TCompareResult::Greater;
        case orGreaterEqual: return c != TCompareResult::Less;
        default: return c != TCompareResult::Equal;  // "<>" and "!="
    }
}

// value := "NOT" or "!" applied to a.
void ApplyUnary(TOperatorRank op, const Variant& a, Variant& value);
// value := the listed two-operand operator op applied to a and b.
void ApplyBinary(TOperatorRank op, const Variant& a, const Variant& b, Variant& value);

}  // namespace qz
