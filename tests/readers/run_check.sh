#!/usr/bin/env bash
# Writes the sample Parquet files and reads them back with DuckDB and hyparquet
# (check_parquet.mjs). Without node or the installed readers it skips (exit 77), except under
# continuous integration (CI set to anything but "", "0" or "false"), where it fails.
#
#   run_check.sh PARQUET_SAMPLE_PROGRAM SCRATCH_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
case "${CI:-}" in "" | 0 | false | FALSE | False) missing=77 ;; *) missing=1 ;; esac
if ! command -v node >/dev/null 2>&1; then
  echo "node is not installed"
  exit "$missing"
fi
if [ ! -d "$here/node_modules/@duckdb/node-api" ] || [ ! -d "$here/node_modules/hyparquet" ]; then
  echo "the readers are not installed: (cd tests/readers && npm ci)"
  exit "$missing"
fi
rm -rf "$2"
mkdir -p "$2"
"$1" "$2"
cd "$here"
node check_parquet.mjs "$2"
