#!/usr/bin/env bash
# Builds QUILLEX and runs every test (unit and end-to-end).
# QZ_BUILD_DIR chooses the build folder (default: build); QZ_CMAKE_ARGS adds CMake options.
set -euo pipefail
cd "$(dirname "$0")"
build="${QZ_BUILD_DIR:-build}"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# The tests are asked for even where ./run.sh configured the same folder without them, and a
# run that finds no test fails.
# shellcheck disable=SC2086
cmake -S . -B "$build" "${generator[@]}" -DQZ_BUILD_TESTS=ON ${QZ_CMAKE_ARGS:-}
cmake --build "$build" -j"${QZ_JOBS:-2}"
# The results also go to $build/ctest-junit.xml, where .ci/run looks for skipped tests.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"${QZ_JOBS:-2}" --output-junit "$PWD/$build/ctest-junit.xml"
