// Reads back a Parquet file that quillex wrote (/format=parquet), or every file a glob matches (a
// folder run), with two independent readers, DuckDB and hyparquet, and compares it with what the
// test expects: each column's name, DuckDB type, physical and converted type; every value (Null
// and the empty text told apart); each row group's null counts, bounds and compression; the
// file's key-value metadata.
//
//   node check_table.mjs PARQUET_FILE_OR_GLOB EXPECTED.json
//
// EXPECTED.json, written by the test:
//   columns      [{name, duckdb, physical, converted, scale}]: DuckDB's DESCRIBE type, the
//                physical type and converted type that parquet_schema shows ("" for none)
//   rows         [[value, ...]]: each value as text, null for Null: DuckDB's CAST(... AS VARCHAR),
//                but a DOUBLE as the hexadecimal of its bits and a BLOB as hexadecimal; the rows
//                of the files a glob matches one after the other, the files in name order
//   compression  as parquet_metadata names it (UNCOMPRESSED, SNAPPY, ZSTD)
//   metadata     {key: value} that every file's key-value metadata holds
//
// hyparquet reads the files with their logical types taken away, so that it gives each value as
// stored (days, milliseconds, unscaled decimals of any width as bytes), and this script turns
// them into DuckDB's texts: the two readers share no conversion.
//
// Exit status: 0 all agree, 1 a difference (each printed), 77 the readers are not installed
// (npm ci in this folder) and the run is not continuous integration (CI unset, "", "0", "false").
import { readFileSync, readdirSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { duckdb, hyparquet, hyparquetCompressors } from './readers.mjs';

const [target, expectedPath] = process.argv.slice(2);
if (!target || !expectedPath) {
  console.log('usage: node check_table.mjs PARQUET_FILE_OR_GLOB EXPECTED.json');
  process.exit(2);
}
const expected = JSON.parse(readFileSync(expectedPath, 'utf8'));
const columns = expected.columns;

let differences = 0;
function differ(what, got, want) {
  if (++differences <= 60) console.log(`${what}: read ${JSON.stringify(got)}, expected ${JSON.stringify(want)}`);
}

// The files: the target itself, or those in its folder whose names match its last part's glob.
function files() {
  if (!target.includes('*')) return [target];
  const pattern = new RegExp('^' + basename(target).split('*').map(s => s.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*') + '$');
  return readdirSync(dirname(target)).filter(name => pattern.test(name)).sort().map(name => join(dirname(target), name));
}

const hex = bytes => Buffer.from(bytes).toString('hex').toUpperCase();
function doubleBits(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x, true);
  return view.getBigUint64(0, true).toString(16).toUpperCase().padStart(16, '0');
}
const sameDouble = (got, want) =>
  typeof got === 'number' && (Number.isNaN(got) ? ['7FF8000000000000', 'FFF8000000000000'].includes(want) : doubleBits(got) === want);

async function rows(connection, sql) {
  return (await connection.runAndReadAll(sql)).getRows();
}

const quoted = column => `"${column.name.replace(/"/g, '""')}"`;

// How DuckDB shows a column's value as the expected text.
function duckdbExpression(column) {
  const c = quoted(column);
  switch (column.duckdb) {
    case 'DOUBLE': return c;
    case 'BLOB': return `hex(${c})`;
    default: return `CAST(${c} AS VARCHAR)`;
  }
}

async function checkWithDuckdb(connection) {
  const source = `read_parquet('${target}', filename = true, file_row_number = true)`;
  const described = await rows(connection, `DESCRIBE SELECT * EXCLUDE (filename, file_row_number) FROM ${source}`);
  if (described.length !== columns.length) differ('DuckDB column count', described.length, columns.length);
  columns.forEach((column, c) => {
    if (described[c]?.[0] !== column.name || described[c]?.[1] !== column.duckdb)
      differ(`DuckDB column ${c}`, described[c]?.slice(0, 2), [column.name, column.duckdb]);
  });

  const values = await rows(connection,
    `SELECT ${columns.map(duckdbExpression).join(', ')} FROM ${source} ORDER BY filename, file_row_number`);
  if (values.length !== expected.rows.length) differ('DuckDB row count', values.length, expected.rows.length);
  values.forEach((row, r) => columns.forEach((column, c) => {
    const want = expected.rows[r]?.[c];
    const got = row[c];
    const same = want === null ? got === null : column.duckdb === 'DOUBLE' ? sameDouble(got, want) : got === want;
    if (!same) differ(`DuckDB row ${r} column ${column.name}`, typeof got === 'number' ? doubleBits(got) : got, want);
  }));

  let first = 0;
  for (const file of files()) {
    const schema = await rows(connection, `SELECT name, type, converted_type FROM parquet_schema('${file}')`);
    columns.forEach((column, c) => {
      const element = schema[c + 1] ?? [];
      const want = [column.name, column.physical, column.converted === '' ? null : column.converted];
      if (element[0] !== want[0] || element[1] !== want[1] || element[2] !== want[2])
        differ(`${file}: parquet_schema of ${column.name}`, element, want);
    });

    const metadata = Object.fromEntries((await rows(connection,
      `SELECT decode(key), decode(value) FROM parquet_kv_metadata('${file}')`)).map(([k, v]) => [k, v]));
    for (const [key, value] of Object.entries(expected.metadata)) {
      if (metadata[key] !== value) differ(`${file}: metadata ${key}`, metadata[key], value);
    }

    // Row group by row group: compression, null counts from the expected rows, and bounds as
    // DuckDB's own min and max over the group's rows (doubles and long texts left out).
    const chunks = await rows(connection,
      `SELECT row_group_id, row_group_num_rows, column_id, path_in_schema, compression, stats_min_value,
              stats_max_value, stats_null_count FROM parquet_metadata('${file}') ORDER BY row_group_id, column_id`);
    const fileSource = `read_parquet('${file}', file_row_number = true)`;
    let inFile = 0;
    for (const group of [...new Set(chunks.map(chunk => chunk[0]))].sort((a, b) => Number(a - b))) {
      const inGroup = chunks.filter(chunk => chunk[0] === group);
      const count = Number(inGroup[0][1]);
      const bounded = columns.filter(c => !['DOUBLE', 'BLOB'].includes(c.duckdb));
      const bounds = (await rows(connection, `SELECT ${bounded.map(c => `CAST(min(${quoted(c)}) AS VARCHAR), CAST(max(${quoted(c)}) AS VARCHAR)`).join(', ')}
          FROM ${fileSource} WHERE file_row_number >= ${inFile} AND file_row_number < ${inFile + count}`))[0];
      columns.forEach((column, c) => {
        const chunk = inGroup[c];
        const where = `${file}: row group ${group} column ${column.name}`;
        if (chunk[3] !== column.name) differ(`${where} path`, chunk[3], column.name);
        if (chunk[4] !== expected.compression) differ(`${where} compression`, chunk[4], expected.compression);
        const wantNulls = expected.rows.slice(first, first + count).filter(row => row[c] === null).length;
        if (Number(chunk[7]) !== wantNulls) differ(`${where} null count`, Number(chunk[7]), wantNulls);
        const b = bounded.indexOf(column);
        if (b < 0) return;
        let [min, max] = [bounds[2 * b], bounds[2 * b + 1]];
        if (Buffer.byteLength(min ?? '') > 64 || Buffer.byteLength(max ?? '') > 64) [min, max] = [null, null];
        if (chunk[5] !== min) differ(`${where} min`, chunk[5], min);
        if (chunk[6] !== max) differ(`${where} max`, chunk[6], max);
      });
      first += count;
      inFile += count;
    }
  }
}

// The texts of stored values, as DuckDB shows them.
const two = n => String(n).padStart(2, '0');
function dayText(days) {
  const d = new Date(Number(days) * 86400000);
  return `${String(d.getUTCFullYear()).padStart(4, '0')}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}`;
}
function timeText(ms) {
  ms = Number(ms);
  const fraction = ms % 1000 === 0 ? '' : '.' + String(ms % 1000).padStart(3, '0');
  const s = Math.floor(ms / 1000);
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}${fraction}`;
}
function timestampText(ms) {
  const days = Math.floor(Number(ms) / 86400000);
  return `${dayText(days)} ${timeText(Number(ms) - days * 86400000)}`;
}
function decimalText(unscaled, scale) {
  let value = unscaled;
  if (value instanceof Uint8Array) {
    value = 0n;
    for (const byte of unscaled) value = value * 256n + BigInt(byte);
    if (unscaled.length > 0 && unscaled[0] >= 0x80) value -= 1n << BigInt(8 * unscaled.length);
  }
  value = BigInt(value);
  const negative = value < 0n;
  const digits = (negative ? -value : value).toString().padStart(scale + 1, '0');
  const text = scale === 0 ? digits : `${digits.slice(0, -scale)}.${digits.slice(-scale)}`;
  return (negative ? '-' : '') + text;
}
const utf8 = new TextDecoder('utf-8', { fatal: true });
function storedText(column, value) {
  switch (column.converted) {
    case 'DECIMAL': return decimalText(value, column.scale);
    case 'DATE': return dayText(value);
    case 'TIME_MILLIS': return timeText(value);
    case 'TIMESTAMP_MILLIS': return timestampText(value);
    case 'UTF8': return utf8.decode(value);
  }
  if (column.duckdb === 'BLOB') return hex(value);
  return String(value);
}

async function checkWithHyparquet() {
  const read = [];
  for (const file of files()) {
    const bytes = readFileSync(file);
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    const metadata = hyparquet.parquetMetadata(buffer);
    if (metadata.created_by !== 'quillex') differ(`${file}: created_by`, metadata.created_by, 'quillex');
    for (const element of metadata.schema.slice(1)) {
      delete element.converted_type;
      delete element.logical_type;
    }
    read.push(...await hyparquet.parquetReadObjects({ file: buffer, metadata, compressors: hyparquetCompressors.compressors, utf8: false }));
  }
  if (read.length !== expected.rows.length) differ('hyparquet row count', read.length, expected.rows.length);
  read.forEach((row, r) => columns.forEach((column, c) => {
    const want = expected.rows[r]?.[c];
    const value = row[column.name];
    if (want === null || value === null || value === undefined) {
      if (want !== null || (value !== null && value !== undefined)) differ(`hyparquet row ${r} column ${column.name}`, value ?? null, want);
      return;
    }
    const same = column.duckdb === 'DOUBLE' ? sameDouble(value, want) : storedText(column, value) === want;
    if (!same) differ(`hyparquet row ${r} column ${column.name}`, column.duckdb === 'DOUBLE' ? doubleBits(value) : storedText(column, value), want);
  }));
}

const instance = await duckdb.DuckDBInstance.create(':memory:');
const connection = await instance.connect();
await checkWithDuckdb(connection);
await checkWithHyparquet();
console.log(`${target}: ${expected.rows.length} rows, ${columns.length} columns: ${differences === 0 ? 'DuckDB and hyparquet agree' : `${differences} differences`}`);
process.exit(differences === 0 ? 0 : 1);
