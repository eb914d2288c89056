#!/usr/bin/env bash
# Builds QUILLEX if needed, converts the bundled sample table and shows the result.
# Any arguments are passed to quillex after the source and target, e.g. ./run.sh /h /f
set -euo pipefail
cd "$(dirname "$0")"
build="${QZ_BUILD_DIR:-build}"
if [ ! -x "$build/src/app/quillex" ]; then
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  cmake -S . -B "$build" "${generator[@]}" -DQZ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target quillex -j2 >/dev/null
fi
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(/h /f)
"$build/src/app/quillex" examples/customers.adt "$build/customers.txt" "${args[@]}"
cat "$build/customers.txt"
