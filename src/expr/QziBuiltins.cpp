// Placeholder until the built-in function table lands: no name is a built-in yet.
#include "expr/QziBuiltins.h"

namespace qz {
TBuiltinFunction FindBuiltin(std::string_view) { return nullptr; }
bool IsBareBuiltin(std::string_view) { return false; }
}  // namespace qz
