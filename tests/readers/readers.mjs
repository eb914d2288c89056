// The two independent Parquet readers, loaded once for every check: DuckDB and hyparquet (with
// its compressors). When they are not installed the check skips (exit 77), or fails under
// continuous integration (CI set to anything but "", "0" or "false").
export const SKIP = 77;
export const inCi = !['', '0', 'false', 'FALSE', 'False'].includes(process.env.CI ?? '');

let duckdb, hyparquet, hyparquetCompressors;
try {
  duckdb = await import('@duckdb/node-api');
  hyparquet = await import('hyparquet');
  hyparquetCompressors = await import('hyparquet-compressors');
} catch (e) {
  console.log(`readers not installed (run npm ci in tests/readers): ${e.message}`);
  process.exit(inCi ? 1 : SKIP);
}

export { duckdb, hyparquet, hyparquetCompressors };
