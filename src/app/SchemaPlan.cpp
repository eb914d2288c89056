/*
 * Plans a run's schema keys. Each table's field list is read from its header, and its keys come
 * from a ".adi" index file or from the data dictionary. Complete then fits table and column names
 * to the output format, drops keys on fields that are not exported and what the format cannot
 * declare, names the keys, and notes what was left out. The plan keeps one entry per table, so
 * table i of the run is entry i in database_ and names_.
 */
#include "app/SchemaPlan.h"

#include <algorithm>
#include <optional>

#include "adt/AdtIndex.h"
#include "adt/QzADT.h"
#include "app/RecordSteps.h"
#include "output/FieldText.h"
#include "output/SqlScript.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz {

namespace {

// The fields of a table as its file has them; none when its header cannot be read. The header
// is read as the dictionary reads its own tables, without the password's check: only the names
// and types are wanted here, and the conversion checks the rest.
std::optional<std::vector<TSourceField>> FieldsOf(const std::string& path, const TConversionSettings& settings) {
    // An exception from opening or loading the table returns nullopt instead, so one unreadable
    // table does not end the plan.
    try {
        std::unique_ptr<TFileStream> stream = TFileStream::OpenRead(path);
        TADT reader;
        PrepareReader(reader, path, std::string(), settings);
        // This is set after PrepareReader, which copies IgnorePassword from the settings; in the
        // other order the settings' value would win.
        reader.IgnorePassword = true;
        reader.LoadFromStream(*stream);
        std::vector<TSourceField> fields;
        for (int32_t i = 0; i < reader.FieldCount(); ++i) {
            fields.push_back({reader.FieldName(i), &FieldTypeOf(reader.FieldType(i))});
        }
        return fields;
    } catch (...) {
        return std::nullopt;
    }
}

// The index file beside a table: its name with ".adi" (or ".ADI"); empty when there is none.
std::string IndexFileOf(const std::string& table) {
    for (const char* extension : {".adi", ".ADI"}) {
        std::string path = ChangeFileExt(table, extension);
        if (FileExists(path)) return path;
    }
    return {};
}

// Drops the indexes and foreign keys of a table that name a field it does not export.
void DropKeysOfFieldsLeftOut(TTableKeys& keys, const TTableNames& names, const std::vector<TTableNames>& all,
                             std::vector<TLeftOut>& leftOut) {
    // A field counts as exported when its table names give it a non-empty column; a field index
    // past the columns counts as not exported.
    auto exported = [](const TTableNames& n, size_t field) { return field < n.columns.size() && !n.columns[field].empty(); };
    std::vector<TKeyIndex> kept;
    std::optional<size_t> primary;
    for (size_t i = 0; i < keys.indexes.size(); ++i) {
        const TKeyIndex& index = keys.indexes[i];
        const bool whole = std::all_of(index.segments.begin(), index.segments.end(),
                                       [&](const TKeySegment& s) { return exported(names, s.field); });
        if (!whole) {
            leftOut.push_back({TLeftOutKind::KeyField, keys.name, index.name, "a field of it is not exported"});
            continue;
        }
        // The primary key's position is remapped into the kept list. With indexes 0, 1, 2, primary
        // 2 and index 1 dropped, primary becomes 1; if the primary index itself is dropped it
        // stays nullopt.
        if (keys.primaryKey == i) primary = kept.size();
        kept.push_back(index);
    }
    keys.indexes = std::move(kept);
    keys.primaryKey = primary;
    std::erase_if(keys.foreignKeys, [&](const TForeignKey& fk) {
        // A foreign key is kept only when its parent table exists and every field on both sides is
        // exported.
        const bool whole =
            fk.parentTable < all.size() &&
            std::all_of(fk.fields.begin(), fk.fields.end(), [&](size_t f) { return exported(names, f); }) &&
            std::all_of(fk.parentFields.begin(), fk.parentFields.end(),
                        [&](size_t f) { return exported(all[fk.parentTable], f); });
        if (!whole) leftOut.push_back({TLeftOutKind::Relation, keys.name, fk.name, "a field of it is not exported"});
        return !whole;
    });
}

}  // namespace

std::unique_ptr<TSchemaPlan> TSchemaPlan::FromIndexFiles(const std::vector<TPlannedTable>& tables,
                                                         const TConversionSettings& settings, TWarnings& warnings) {
    auto plan = std::make_unique<TSchemaPlan>();
    for (const TPlannedTable& table : tables) {
        const std::optional<std::vector<TSourceField>> fields = FieldsOf(table.path, settings);
        // An unreadable table still gets an entry, marked not present, so entries stay aligned
        // with tables.
        if (!fields) {
            TTableKeys absent;
            absent.name = table.scriptName;
            absent.present = false;
            plan->database_.tables.push_back(std::move(absent));
            continue;
        }
        AdtIndexFile index;
        if (const std::string indexFile = IndexFileOf(table.path); !indexFile.empty()) {
            // A failed index read is only a warning; the table then takes its keys from an empty
            // index.
            try {
                index = ReadAdtIndexFile(indexFile);
            } catch (const std::exception& e) {
                warnings.Note(TWarningKind::IndexFile, msg::IndexFileUnread(ExtractFileName(indexFile), e.what()));
                index = AdtIndexFile{};
            }
        }
        plan->database_.tables.push_back(
            KeysFromIndexFile(table.scriptName, *fields, index, plan->database_.leftOut));
    }
    plan->Complete(tables, settings, warnings);
    return plan;
}

std::unique_ptr<TSchemaPlan> TSchemaPlan::FromDictionary(const AdtDictionary& dictionary,
                                                         const std::vector<TPlannedTable>& tables,
                                                         const TConversionSettings& settings, TWarnings& warnings) {
    std::vector<std::optional<std::vector<TSourceField>>> fields;
    for (const TPlannedTable& table : tables) {
        // A table not in the run (empty path) gets no fields.
        fields.push_back(table.path.empty() ? std::nullopt : FieldsOf(table.path, settings));
    }
    auto plan = std::make_unique<TSchemaPlan>();
    plan->database_ = KeysFromDictionary(dictionary, fields, FindCodePage(settings.Output.CodePage));
    plan->Complete(tables, settings, warnings);
    return plan;
}

void TSchemaPlan::Complete(const std::vector<TPlannedTable>& tables, const TConversionSettings& settings,
                           TWarnings& warnings) {
    const TOutputFormat format = settings.Format;
    const CodePage* page = FindCodePage(settings.Output.CodePage);
    TScriptShape shape;
    if (!settings.Schema.empty()) shape.schema = FitTableName(settings.Schema, page, format);
    std::vector<std::string> fitted;
    for (size_t t = 0; t < database_.tables.size(); ++t) {
        TTableKeys& keys = database_.tables[t];
        // The names as the table's line writer makes them (output/LineWriter.cpp).
        fitted.push_back(FitTableName(t < tables.size() ? tables[t].scriptName : keys.name, page, format));
        std::vector<TScriptColumn> columns;
        for (size_t f = 0; f < keys.fields.size(); ++f) {
            // Unselected fields get no column; DropKeysOfFieldsLeftOut later treats them as not
            // exported.
            if (!FieldSelected(settings.FieldList, keys.fields[f].name)) continue;
            TScriptColumn column{ScriptColumnName(keys.fields[f].name, page, settings.LowerNames), keys.fields[f].type};
            // Columns skip unselected fields, so each one records its source field index.
            column.field = static_cast<int32_t>(f);
            columns.push_back(std::move(column));
        }
        // Duplicate names get suffixes "_2", "_3" and so on, and PostgreSQL names are cut to 63
        // bytes.
        MakeColumnNamesFit(columns, format);
        names_.push_back(ScriptTableNames(fitted.back(), columns, keys.fields.size(), format, shape));
        if (settings.CiStringAsText) {
            for (TKeyField& field : keys.fields) field.ciString = false;
        }
    }
    // Every table name is reserved before any key is named, so no key name chosen by NameKeys can
    // clash with a table, even one that comes later.
    TSchemaNames schemaNames(format);
    for (const std::string& name : fitted) schemaNames.Reserve(name);
    // This is a second loop because foreign keys check the parent table's names, so names_ must be
    // complete first.
    for (size_t t = 0; t < database_.tables.size(); ++t) {
        TTableKeys& keys = database_.tables[t];
        if (!keys.present) continue;
        DropKeysOfFieldsLeftOut(keys, names_[t], names_, database_.leftOut);
        AddDialectLeftOut(keys, format, database_.leftOut);
        NameKeys(keys, fitted[t], schemaNames, page);
    }
    warnings.NoteLines(TWarningKind::KeysLeftOut, LeftOutMessages(database_.leftOut));
}

std::string TSchemaPlan::AfterAllTables(const std::vector<bool>& failed, TOutputFormat format) const {
    // The plan is copied, so marking failed tables leaves it unchanged and the call can be
    // repeated.
    TDatabaseKeys database = database_;
    // Tables with no entry in failed stay present.
    for (size_t t = 0; t < database.tables.size() && t < failed.size(); ++t) {
        if (failed[t]) database.tables[t].present = false;
    }
    return qz::AfterAllTables(database, names_, format);
}

std::string TSchemaPlan::StreamPreamble(TOutputFormat format) { return KeysPreamble(format, false); }

}  // namespace qz
