/*
 * Turns a data dictionary into a list of tables to convert, or into a tab-separated description of
 * it. ConvertDictionary reads the dictionary and resolves each listed table's path against the
 * dictionary's folder. It then notes the folder's tables that the dictionary does not list, plans
 * the schema when a script with keys is wanted, and hands everything to ConvertTables.
 * DescribeDictionary reads the same dictionary and plans a schema into a throwaway warnings list
 * to learn what a script would leave out. It then writes blocks of properties, tables, keys,
 * relations and left-out lines. Both resolve paths through TablePathOf, so a table is found at the
 * same place either way.
 */
#include "app/DictionaryRun.h"

#include <algorithm>
#include <memory>

#include "adt/AdtDictionary.h"
#include "app/Converter.h"
#include "app/FolderRun.h"
#include "app/SchemaPlan.h"
#include "app/StandardTarget.h"
#include "app/TableInfo.h"
#include "app/TargetCheck.h"
#include "output/OutputBuffer.h"
#include "output/SchemaKeys.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

namespace msg {
std::string DictionaryListsNoTable(const std::string& dictionary) {
    return "The data dictionary \"" + dictionary + "\" lists no table.";
}
}  // namespace msg

namespace {

// A table's path as the dictionary gives it ('/' separators, often ".\x.adt" turned "./x.adt"),
// in the dictionary's folder.
std::string TablePathOf(const std::string& dictionaryFolder, std::string path) {
    while (path.size() >= 2 && path[0] == '.' && path[1] == '/') path.erase(0, 2);
    // Once the leading "./" pairs are stripped (for example "././x.adt" becomes "x.adt"), a path
    // that begins with '/' is absolute and is kept as it is.
    if (!path.empty() && path[0] == '/') return path;
    // An empty folder means the dictionary was named without one, so the path stays relative to
    // the working directory.
    return dictionaryFolder.empty() ? path : JoinPath(dictionaryFolder, path);
}

// The tables of the dictionary's folder that it does not list (file names compared with A to Z
// case ignored).
std::vector<std::string> UnlistedTables(const std::string& folder, const std::vector<TRunTable>& listed) {
    std::vector<std::string> unlisted;
    std::vector<std::string> inFolder;
    try {
        // An empty folder is listed as ".", the working directory, which is where TablePathOf left
        // such tables.
        inFolder = TablesOfFolder(folder.empty() ? std::string(".") : folder);
    } catch (...) {
        return unlisted;  // a folder that cannot be listed: the tables are read by their paths
    }
    for (const std::string& name : inFolder) {
        const std::string lower = AsciiLowerCase(name);
        // Only file names are compared, so a folder table counts as listed when a listed table of
        // the same name lies in another folder.
        const bool isListed = std::any_of(listed.begin(), listed.end(), [&](const TRunTable& t) {
            return AsciiLowerCase(ExtractFileName(t.path)) == lower;
        });
        if (!isListed) unlisted.push_back(name);
    }
    return unlisted;
}

// Gives the word shown in the On update and On delete columns; a rule outside the four cases shows
// as "?".
const char* RuleName(TAdtRelationRule rule) {
    switch (rule) {
        case TAdtRelationRule::Cascade:
            return "cascade";
        case TAdtRelationRule::Restrict:
            return "restrict";
        case TAdtRelationRule::SetNull:
            return "set null";
        case TAdtRelationRule::SetDefault:
            return "set default";
    }
    return "?";
}

}  // namespace

// The length check needs more than the four characters of ".add", and a folder whose name ends in
// ".add" is no dictionary.
bool IsDictionarySource(const std::string& source) {
    return source.size() > 4 && AsciiLowerCase(source.substr(source.size() - 4)) == ".add" &&
           KindOfPath(source) == PathKind::RegularFile;
}

bool ConvertDictionary(TRunGlue& glue, const std::string& source, const std::string& target,
                       const TConversionSettings& settings) {
    const AdtDictionary dictionary = ReadAdtDictionaryFile(source);
    std::string folder = ExtractFilePath(source);
    // Drops a trailing '/' but keeps a lone "/", so that the root folder still names the root.
    if (!folder.empty() && folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::vector<TRunTable> tables;
    for (const AdtDictTable& t : dictionary.Tables) {
        TRunTable table;
        table.label = t.Name;
        table.path = TablePathOf(folder, t.Path);
        table.targetFile = t.Name + std::string(FormatRow(settings.Format).extension);
        table.tableName = t.Name;
        table.boundToDictionary = true;
        tables.push_back(std::move(table));
    }
    // Raised before any warning is noted or any target exists.
    if (tables.empty()) throw Exception(msg::DictionaryListsNoTable(source));
    // The run's warnings follow /strict and are passed to ConvertTables with the tables.
    TWarnings runWarnings(settings.Strict);
    if (const std::vector<std::string> unlisted = UnlistedTables(folder, tables); !unlisted.empty()) {
        runWarnings.Note(TWarningKind::UnlistedTables, msg::UnlistedTables(ExtractFileName(source), unlisted));
    }
    std::unique_ptr<TSchemaPlan> plan;
    // A schema plan is built only for script formats, and not when keys are set to RowsOnly.
    if (IsScriptFormat(settings.Format) && settings.Keys != TKeysChoice::RowsOnly) {
        std::vector<TPlannedTable> planned;
        for (const TRunTable& table : tables) {
            // A copy of the settings per table lets ScriptTableName use the dictionary's name,
            // lower-cased under /names=lower, instead of the file's name.
            TConversionSettings one = settings;
            one.TableName = table.tableName;
            // A table whose file does not exist is planned with an empty path.
            planned.push_back({FileExists(table.path) ? table.path : std::string(), ScriptTableName(one, table.path)});
        }
        plan = TSchemaPlan::FromDictionary(dictionary, planned, settings, runWarnings);
    }
    return ConvertTables(glue, tables, target, settings, runWarnings, plan.get());
}

void DescribeDictionary(const std::string& source, const std::string& target, const TConversionSettings& settings) {
    const AdtDictionary dictionary = ReadAdtDictionaryFile(source);
    std::string folder = ExtractFilePath(source);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // What a script would leave out, as the scripts of the format (PostgreSQL by default) plan it.
    TConversionSettings planSettings = settings;
    // Non-script formats are planned as PostgreSQL, so the Left out block still tells what a
    // script would omit.
    if (!IsScriptFormat(planSettings.Format)) planSettings.Format = TOutputFormat::PostgreSql;
    std::vector<TPlannedTable> planned;
    size_t keys = 0;
    for (const AdtDictTable& t : dictionary.Tables) {
        const std::string path = TablePathOf(folder, t.Path);
        planned.push_back({FileExists(path) ? path : std::string(), t.Name});
        keys += t.Keys.size();
    }
    // Not strict, so what the plan cannot declare is only collected as lines for the Left out
    // block.
    TWarnings leftOut(false);
    const std::unique_ptr<TSchemaPlan> plan =
        TSchemaPlan::FromDictionary(dictionary, planned, planSettings, leftOut);

    // Any other target is created through CreateCheckedTarget, with the dictionary's memo file
    // name in place of a table's memo.
    std::unique_ptr<TFileStream> targetStream = target == kStandardOutputTarget
                                                    ? OpenStandardOutput()
                                                    : CreateCheckedTarget(source, DictionaryMemoFileName(source), target);
    TOutputBuffer output(*targetStream);
    std::string& text = output.Buffer();
    text += "Property\tValue\nDictionary file\t";
    AppendInfoCell(text, ExtractFileName(source));
    text += "\nTables\t" + std::to_string(dictionary.Tables.size()) + "\nKeys\t" + std::to_string(keys) +
            "\nRelations\t" + std::to_string(dictionary.Relations.size()) + "\n";
    text += "\nTable\tPath\tFields\tPrimary key\tComment\n";
    for (size_t i = 0; i < dictionary.Tables.size(); ++i) {
        const AdtDictTable& t = dictionary.Tables[i];
        AppendInfoCell(text, t.Name);
        text += '\t';
        AppendInfoCell(text, t.Path);
        // planned was filled in the same order as Tables, so index i matches, and an empty path
        // shows as "missing".
        text += '\t' + (planned[i].path.empty() ? std::string("missing") : std::to_string(t.Fields.size())) + '\t';
        AppendInfoCell(text, t.PrimaryKey);
        text += '\t';
        AppendInfoCell(text, t.Comment);
        text += '\n';
    }
    text += "\nKey\tTable\tExpression\tUnique\tDescending\tIndex file\n";
    for (const AdtDictTable& t : dictionary.Tables) {
        for (const AdtDictKey& k : t.Keys) {
            AppendInfoCell(text, k.Name);
            text += '\t';
            AppendInfoCell(text, t.Name);
            text += '\t';
            AppendInfoCell(text, k.Expression);
            text += k.Unique ? "\tyes\t" : "\tno\t";
            text += k.Descending ? "yes\t" : "no\t";
            AppendInfoCell(text, k.IndexFile);
            text += '\n';
        }
    }
    text += "\nRelation\tParent\tParent key\tChild\tChild key\tOn update\tOn delete\n";
    for (const AdtDictRelation& r : dictionary.Relations) {
        // The five text cells are each followed by a tab, and then come the two rule words.
        for (const std::string* cell : {&r.Name, &r.ParentTable, &r.ParentKey, &r.ChildTable, &r.ChildKey}) {
            AppendInfoCell(text, *cell);
            text += '\t';
        }
        text += std::string(RuleName(r.UpdateRule)) + '\t' + RuleName(r.DeleteRule) + '\n';
    }
    text += "\nLeft out\n";
    for (const std::string& line : leftOut.Lines()) {
        // Cuts the length of "Warning: " off the front of each noted line.
        AppendInfoCell(text, line.substr(std::string_view("Warning: ").size()));
        text += '\n';
    }
    // The whole description is built in the one buffer and handed over as a single line before the
    // flush.
    output.LineDone();
    output.Flush();
}

}  // namespace qz
