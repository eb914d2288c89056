#!/usr/bin/env bash
# Builds the fuzz targets (clang, address and undefined-behaviour sanitizers), writes the seed
# corpora, replays every kept crash case of fuzz/regressions/ and then fuzzes each target for
# QZ_FUZZ_SECONDS seconds (default 60). A crash, a sanitizer report or a finding of a target's
# own checks ends the script with a failure; the input is left in the build folder's
# fuzz-artifacts/. QZ_FUZZ_BUILD_DIR chooses the build folder (default: build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QZ_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${QZ_FUZZ_SECONDS:-60}"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_table fuzz_filter fuzz_index fuzz_dictionary qz_fuzz_seeds -j"${QZ_JOBS:-2}"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/qz_fuzz_seeds" "$seeds" fuzz/filter-seeds.txt
mkdir -p "$build/fuzz-artifacts"

for target in table filter index dictionary; do
  options=(-timeout=25 -rss_limit_mb=2560 -print_final_stats=1)
  case "$target" in
    table) options+=(-max_len=65536) ;;
    filter) options+=(-max_len=16384 -dict=fuzz/filter.dict) ;;
    index) options+=(-max_len=65536) ;;
    dictionary) options+=(-max_len=65536) ;;
  esac
  shopt -s nullglob
  cases=(fuzz/regressions/"$target"/*)
  shopt -u nullglob
  if [ ${#cases[@]} -gt 0 ]; then
    echo "== fuzz_$target: replaying ${#cases[@]} kept cases"
    "$build/fuzz/fuzz_$target" "${options[@]}" "${cases[@]}"
  fi
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target: fuzzing for $seconds s"
  "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$corpus" "$seeds/$target"
done
