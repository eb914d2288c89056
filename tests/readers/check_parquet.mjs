// Reads back the sample Parquet files of tests/output/parquet/ParquetSample.cpp with two
// independent readers, DuckDB and hyparquet, and compares every value, the column types, and
// each row group's statistics and compression with what the sample says it wrote.
//
//   node check_parquet.mjs FOLDER     (every FOLDER/sample_*.parquet beside its .json)
//
// Exit status: 0 all agree, 1 a difference (each printed), 77 the readers are not installed
// (npm ci in this folder) and the run is not continuous integration (CI unset, "", "0", "false").
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { duckdb, hyparquet, hyparquetCompressors } from './readers.mjs';

const folder = process.argv[2];
if (!folder) {
  console.log('usage: node check_parquet.mjs FOLDER');
  process.exit(2);
}

let differences = 0;
function differ(file, what, got, want) {
  if (++differences <= 50) console.log(`${file}: ${what}: read ${JSON.stringify(got)}, wrote ${JSON.stringify(want)}`);
}

const bigintSafe = (k, v) => (typeof v === 'bigint' ? v.toString() : v);
function doubleBits(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x, true);
  return view.getBigUint64(0, true).toString(16).padStart(16, '0');
}
function bitsDouble(hex) {
  const view = new DataView(new ArrayBuffer(8));
  view.setBigUint64(0, BigInt('0x' + hex), true);
  return view.getFloat64(0, true);
}
const hex = bytes => Buffer.from(bytes).toString('hex').toUpperCase();
const sameDouble = (got, wantBits) => (Number.isNaN(bitsDouble(wantBits)) ? Number.isNaN(got) : doubleBits(got) === wantBits);

// How DuckDB shows a column as the sample's text (doubles are compared by their bits in JS).
function duckdbExpression(column) {
  const c = `"${column.name}"`;
  switch (column.duckdb) {
    case 'DOUBLE': return c;
    case 'DATE': return `CAST(${c} - DATE '1970-01-01' AS VARCHAR)`;
    case 'TIME': return `CAST(epoch_ms(DATE '1970-01-01' + ${c}) AS VARCHAR)`;
    case 'TIMESTAMP': return `CAST(epoch_ms(${c}) AS VARCHAR)`;
    case 'BLOB': return `hex(${c})`;
    default: return `CAST(${c} AS VARCHAR)`;
  }
}

const convertedFor = { '': null, STRING: 'UTF8', INT16: 'INT_16', DATE: 'DATE', TIME_MILLIS: 'TIME_MILLIS',
  TIMESTAMP_MILLIS: 'TIMESTAMP_MILLIS', DECIMAL: 'DECIMAL' };
const compressionFor = { none: 'UNCOMPRESSED', snappy: 'SNAPPY', zstd: 'ZSTD' };

async function rows(connection, sql) {
  const reader = await connection.runAndReadAll(sql);
  return reader.getRows();
}

async function checkWithDuckdb(connection, file, expected) {
  const columns = expected.columns;
  const source = `read_parquet('${file}', file_row_number = true)`;

  const described = await rows(connection, `DESCRIBE SELECT * EXCLUDE (file_row_number) FROM ${source}`);
  columns.forEach((column, c) => {
    if (described[c]?.[0] !== column.name || described[c]?.[1] !== column.duckdb)
      differ(file, `DuckDB type of column ${c}`, described[c]?.slice(0, 2), [column.name, column.duckdb]);
  });

  const values = await rows(connection,
    `SELECT ${columns.map(duckdbExpression).join(', ')} FROM ${source} ORDER BY file_row_number`);
  if (values.length !== expected.rows.length) differ(file, 'DuckDB row count', values.length, expected.rows.length);
  values.forEach((row, r) => columns.forEach((column, c) => {
    const want = expected.rows[r]?.[c];
    const got = row[c];
    const same = want === null ? got === null
      : column.duckdb === 'DOUBLE' ? typeof got === 'number' && sameDouble(got, want) : got === want;
    if (!same) differ(file, `DuckDB row ${r} column ${column.name}`, got, want);
  }));

  const schema = await rows(connection, `SELECT name, type, type_length, converted_type, scale, precision FROM parquet_schema('${file}')`);
  columns.forEach((column, c) => {
    const element = schema[c + 1] ?? [];
    if (element[0] !== column.name || element[1] !== column.physical || element[3] !== convertedFor[column.logical])
      differ(file, `parquet_schema of ${column.name}`, element.slice(0, 4), [column.name, column.physical, convertedFor[column.logical]]);
  });

  // Statistics, row group by row group: null counts from the sample's rows; bounds as DuckDB's
  // own min and max over the rows read (doubles in JS: NaN left out, zeros as -0.0 and +0.0).
  const compression = compressionFor[file.match(/sample_(\w+)\.parquet$/)[1]];
  const chunks = await rows(connection,
    `SELECT row_group_id, row_group_num_rows, column_id, path_in_schema, compression, encodings, stats_min_value,
            stats_max_value, stats_null_count FROM parquet_metadata('${file}') ORDER BY row_group_id, column_id`);
  const groups = new Set(chunks.map(chunk => chunk[0]));
  if (groups.size < 2) differ(file, 'row groups', groups.size, 'several');
  let first = 0;
  for (const group of [...groups].sort((a, b) => Number(a - b))) {
    const inGroup = chunks.filter(chunk => chunk[0] === group);
    const count = Number(inGroup[0][1]);
    const range = `file_row_number >= ${first} AND file_row_number < ${first + count}`;
    const bounds = (await rows(connection, `SELECT ${columns.filter(c => c.duckdb !== 'DOUBLE').map(c =>
      `CAST(min("${c.name}") AS VARCHAR), CAST(max("${c.name}") AS VARCHAR)`).join(', ')} FROM ${source} WHERE ${range}`))[0];
    let b = 0;
    columns.forEach((column, c) => {
      const chunk = inGroup[c];
      const where = `row group ${group} column ${column.name}`;
      if (chunk[3] !== column.name) differ(file, `${where} path`, chunk[3], column.name);
      if (chunk[4] !== compression) differ(file, `${where} compression`, chunk[4], compression);
      const wantNulls = expected.rows.slice(first, first + count).filter(row => row[c] === null).length;
      if (Number(chunk[8]) !== wantNulls) differ(file, `${where} null count`, Number(chunk[8]), wantNulls);
      if (column.name === 'kind' && !chunk[5].includes('RLE_DICTIONARY')) differ(file, `${where} encodings`, chunk[5], 'RLE_DICTIONARY');
      if (column.duckdb === 'DOUBLE') {
        // DuckDB does not show infinite bounds; hyparquet's check covers them.
        const [min, max] = doubleBounds(expected.rows.slice(first, first + count).map(row => row[c]));
        if (chunk[6] !== null && Number(chunk[6]) !== min) differ(file, `${where} min`, chunk[6], min);
        if (chunk[7] !== null && Number(chunk[7]) !== max) differ(file, `${where} max`, chunk[7], max);
        return;
      }
      let [min, max] = [bounds[b], bounds[b + 1]];
      b += 2;
      if (Buffer.byteLength(min ?? '') > 64 || Buffer.byteLength(max ?? '') > 64) [min, max] = [null, null];
      if (chunk[6] !== min) differ(file, `${where} min`, chunk[6], min);
      if (chunk[7] !== max) differ(file, `${where} max`, chunk[7], max);
    });
    first += count;
  }
}

function doubleBounds(texts) {
  const values = texts.filter(t => t !== null).map(bitsDouble).filter(x => !Number.isNaN(x));
  if (values.length === 0) return [null, null];
  let min = Math.min(...values);
  let max = Math.max(...values);
  if (min === 0) min = -0;
  if (max === 0) max = 0;
  return [min, max];
}

function sameHyparquet(column, got, want) {
  if (want === null) return got === null || got === undefined;
  if (got === null || got === undefined) return false;
  switch (column.logical === 'DECIMAL' ? 'DECIMAL' : column.duckdb) {
    case 'DOUBLE': return sameDouble(got, want);
    case 'DECIMAL': {
      // hyparquet gives decimals as JS numbers: equal to the nearest double of the exact text.
      const exact = Number(want);
      return got === exact || Math.abs(got - exact) <= Math.abs(exact) * 4 * Number.EPSILON;
    }
    case 'DATE': return got instanceof Date && String(got.getTime() / 86400000) === want;
    case 'TIMESTAMP': return got instanceof Date && String(got.getTime()) === want;
    case 'BLOB': return got instanceof Uint8Array && hex(got) === want;
    default: return String(got) === want;
  }
}

async function checkWithHyparquet(file, expected) {
  const bytes = readFileSync(file);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const read = await hyparquet.parquetReadObjects({ file: buffer, compressors: hyparquetCompressors.compressors, utf8: false });
  if (read.length !== expected.rows.length) differ(file, 'hyparquet row count', read.length, expected.rows.length);
  const columns = expected.columns;
  read.forEach((row, r) => columns.forEach((column, c) => {
    const want = expected.rows[r]?.[c];
    if (!sameHyparquet(column, row[column.name], want))
      differ(file, `hyparquet row ${r} column ${column.name}`, String(row[column.name]), want);
  }));

  // The double column's bounds as written, infinities and the signs of zero included.
  const metadata = hyparquet.parquetMetadata(buffer);
  const d = columns.findIndex(column => column.duckdb === 'DOUBLE');
  let first = 0;
  metadata.row_groups.forEach((group, g) => {
    const count = Number(group.num_rows);
    const statistics = group.columns[d].meta_data.statistics;
    const [min, max] = doubleBounds(expected.rows.slice(first, first + count).map(row => row[d]));
    if (!Object.is(statistics.min_value ?? null, min)) differ(file, `hyparquet row group ${g} double min`, String(statistics.min_value), String(min));
    if (!Object.is(statistics.max_value ?? null, max)) differ(file, `hyparquet row group ${g} double max`, String(statistics.max_value), String(max));
    first += count;
  });
  if (metadata.created_by !== 'quillex') differ(file, 'created_by', metadata.created_by, 'quillex');
}

const files = readdirSync(folder).filter(name => /^sample_\w+\.parquet$/.test(name)).sort();
if (files.length === 0) {
  console.log(`no sample files in ${folder}`);
  process.exit(1);
}
const instance = await duckdb.DuckDBInstance.create(':memory:');
const connection = await instance.connect();
for (const name of files) {
  const file = join(folder, name);
  const expected = JSON.parse(readFileSync(file.replace(/\.parquet$/, '.json'), 'utf8'));
  const before = differences;
  await checkWithDuckdb(connection, file, expected);
  await checkWithHyparquet(file, expected);
  console.log(`${name}: ${expected.rows.length} rows, ${expected.columns.length} columns: ${differences === before ? 'DuckDB and hyparquet agree' : `${differences - before} differences`}`);
}
process.exit(differences === 0 ? 0 : 1);
