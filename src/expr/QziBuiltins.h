// The built-in functions of the filter language, as one table from name to function.
// A node resolves its name against the table once, when the tree is built; evaluation then
// calls the function directly.
#pragma once

#include <string_view>

#include "platform/Variant.h"

namespace qz {

// The arguments of one call, evaluated on demand: a built-in evaluates only the arguments it
// reads, each once, in the order it reads them.
class TCallArgs {
public:
    virtual ~TCallArgs() = default;
    // Number of arguments written in the call.
    virtual int Count() const = 0;
    // Evaluates argument `index` (0-based). A position the call does not have fails with
    // EListError "List index out of bounds (index)".
    virtual Variant Arg(int index) = 0;
};

using TBuiltinFunction = Variant (*)(TCallArgs& args);

// The built-in of that name (ASCII letter case ignored), or nullptr.
TBuiltinFunction FindBuiltin(std::string_view name);
// Whether the built-in's results depend on the calls before it in the run (RANDOM): an
// expression that calls one must see the records one after another, in record order.
bool BuiltinDrawsInOrder(TBuiltinFunction function);
// True for the built-ins recognised also when written without parentheses (the rows marked
// bare: GETDATE, NOW and RANDOM).
bool IsBareBuiltin(std::string_view name);

}  // namespace qz
