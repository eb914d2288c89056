// /format=parquet: one Parquet file per table, a column per exported field in table order,
// every column optional. Each field type has its Parquet type:
//
//   field type                                  physical / logical type
//   Logical                                     BOOLEAN
//   ShortInt                                    INT32 / INT(16, signed)
//   Integer, AutoInc                            INT32
//   LongLong, RowVersion                        INT64
//   Double                                      DOUBLE (NaN and the infinities kept)
//   Money, Currency                             FIXED_LEN_BYTE_ARRAY / DECIMAL(19,4)
//   Numeric (length L, decimals D)              DECIMAL(L,D) in INT32, INT64 or FIXED_LEN_BYTE_ARRAY
//                                               by L; a length beyond 38 digits: STRING, the digits
//   Date, CompactDate                           INT32 / DATE
//   Time                                        INT32 / TIME(MILLIS)
//   TimeStamp, ModTime                          INT64 / TIMESTAMP(MILLIS, local)
//   Binary, Image, RAW                          BYTE_ARRAY
//   the texts (String, CIString, VarChar, Memo,
//   NChar, NVarChar, NMemo, and the rest)       BYTE_ARRAY / STRING
//
// A value is the one the scripts and JSON lines write (output/PortableValue.h): Null stays Null
// and the empty text the empty text; a value its column cannot hold is written as Null and
// counted (the scripts' rules: a Numeric that is no number or has more digits than its column,
// a time with a date, a Currency NaN or infinity; a Currency amount is rounded to 4 decimals,
// half away from zero, as PostgreSQL's numeric(19,4) rounds it).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output/SqlScript.h"
#include "output/parquet/Schema.h"

namespace qz {

// The Parquet column of a column as the line writer plans it (its name fitted already).
parquet::TColumnSpec ParquetColumnOf(const TScriptColumn& column);

// The key-value metadata of a table's file: the table's name (quillex.table) and, as a JSON
// array in column order, each column's field type as the table names it (quillex.field_types).
std::vector<std::pair<std::string, std::string>> ParquetMetadata(const std::string& table,
                                                                 const std::vector<TScriptColumn>& columns);

}  // namespace qz
