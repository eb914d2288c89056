// docs/filters.md runs: its sample table is built here, and every example of the guide is run
// with the real quillex against it, so that the guide cannot say what the program does not do.
//
// The guide's conventions, read here:
//   - The table right after the line "<!-- sample table -->" shows the sample table: a header
//     of field names and one row per record, a missing value written (null). It must equal
//     what quillex writes for the table with /h, "|" as delimiter and /null=(null).
//   - Every table with the columns "filter" and "keeps" lists examples: the filter in
//     backquotes, and what the conversion with that filter keeps (other columns are for the
//     reader):
//        none                      no record is written
//        1 3                       the IDs of the records written, in table order
//        error: MESSAGE            nothing is written; the run ends with MESSAGE, exit status 1
//        1 3, then error: MESSAGE  these records are written, then the run ends with MESSAGE
//     "\|" in a cell stands for "|".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertFixture.h"
#include "FilterGuideTable.h"

namespace qz::test {
namespace {

// The cells of a Markdown table row, trimmed; "\|" is a "|" inside a cell.
std::vector<std::string> RowCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '|') ++i;
    for (; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    if (cell.find_first_not_of(" \t\r") != std::string::npos) cells.push_back(cell);
    for (std::string& c : cells) {
        const size_t first = c.find_first_not_of(" \t\r");
        const size_t last = c.find_last_not_of(" \t\r");
        c = first == std::string::npos ? std::string() : c.substr(first, last - first + 1);
    }
    return cells;
}

bool IsTableRow(const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line[first] == '|';
}

bool IsSeparatorRow(const std::string& line) {
    return IsTableRow(line) && line.find_first_not_of(" |-:\r") == std::string::npos;
}

struct Expected {
    std::string ids;      // the IDs written, separated by one blank
    std::string message;  // empty: the run succeeds
};

struct Example {
    int line = 0;  // in the guide, 1-based
    std::string filter;
    Expected expected;
};

// Reads a "keeps" cell; false when it follows none of the forms.
bool ReadKeeps(std::string cell, Expected& out) {
    out = {};
    const std::string errorMark = "error: ";
    const size_t error = cell.find(errorMark);
    if (error != std::string::npos) {
        out.message = cell.substr(error + errorMark.size());
        if (out.message.empty()) return false;
        cell.erase(error);
        const std::string then = ", then ";
        if (!cell.empty()) {
            if (cell.size() <= then.size() || cell.compare(cell.size() - then.size(), then.size(), then) != 0)
                return false;
            cell.erase(cell.size() - then.size());
        }
    } else if (cell == "none") {
        return true;
    }
    if (cell.empty()) return !out.message.empty();
    std::istringstream words(cell);
    std::string word;
    while (words >> word) {
        if (word.find_first_not_of("0123456789") != std::string::npos) return false;
        if (!out.ids.empty()) out.ids += ' ';
        out.ids += word;
    }
    return true;
}

struct Guide {
    std::vector<Example> examples;
    std::vector<std::string> sampleRows;  // header first, cells joined by "|"
    std::vector<std::string> faults;      // rows that follow no convention
};

Guide ReadGuide(const std::string& text) {
    Guide guide;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("<!-- sample table -->") != std::string::npos) {
            size_t k = i + 1;
            while (k < lines.size() && !IsTableRow(lines[k])) ++k;
            for (; k < lines.size() && IsTableRow(lines[k]); ++k) {
                if (IsSeparatorRow(lines[k])) continue;
                std::string joined;
                const std::vector<std::string> cells = RowCells(lines[k]);
                for (size_t c = 0; c < cells.size(); ++c) joined += (c > 0 ? "|" : "") + cells[c];
                guide.sampleRows.push_back(joined);
            }
            continue;
        }
        if (!IsTableRow(lines[i])) continue;
        const std::vector<std::string> header = RowCells(lines[i]);
        const auto column = [&header](const char* name) {
            const auto at = std::find(header.begin(), header.end(), name);
            return at == header.end() ? header.size() : static_cast<size_t>(at - header.begin());
        };
        const size_t filterColumn = column("filter");
        const size_t keepsColumn = column("keeps");
        if (filterColumn == header.size() || keepsColumn == header.size()) continue;
        size_t k = i + 1;
        if (k < lines.size() && IsSeparatorRow(lines[k])) ++k;
        for (; k < lines.size() && IsTableRow(lines[k]); ++k) {
            const int rowLine = static_cast<int>(k) + 1;
            const std::vector<std::string> cells = RowCells(lines[k]);
            Example example;
            example.line = rowLine;
            const std::string filter = filterColumn < cells.size() ? cells[filterColumn] : std::string();
            const bool quoted = filter.size() >= 2 && filter.front() == '`' && filter.back() == '`';
            if (!quoted || keepsColumn >= cells.size() || !ReadKeeps(cells[keepsColumn], example.expected)) {
                guide.faults.push_back("line " + std::to_string(rowLine) + ": " + lines[k]);
                continue;
            }
            example.filter = filter.substr(1, filter.size() - 2);
            guide.examples.push_back(example);
        }
        i = k - 1;
    }
    return guide;
}

std::string ReadGuideText() {
    std::ifstream file(QZ_FILTER_GUIDE, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The IDs of out.txt's lines, separated by one blank.
std::string IdsOf(const std::string& bytes) {
    std::string ids;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        if (!ids.empty()) ids += ' ';
        ids += line;
    }
    return ids;
}

TEST(FilterGuideReading, RowsFollowingTheConventions) {
    const Guide guide = ReadGuide(
        "<!-- sample table -->\n"
        "\n"
        "| ID | NAME |\n"
        "|---|---|\n"
        "| 1 | a\\|b |\n"
        "| 2 |  |\n"
        "\n"
        "| filter | keeps | why |\n"
        "|---|---|---|\n"
        "| `ID=1` | 1 | one |\n"
        "| `NAME=\"a\\|b\"` | none |\n"
        "| `X>5` | error: Invalid variant type conversion |\n"
        "| `NAME` | 1 3, then error: Invalid variant type conversion |\n"
        "| ID=1 | 1 |\n"
        "| `ID=2` | two |\n"
        "\n"
        "| name | keeps |\n"
        "|---|---|\n"
        "| `ID=3` | 3 |\n"
        "\n"
        "| operator | filter | keeps |\n"
        "|---|---|---|\n"
        "| `=` | `ID=4` | 4 |\n");
    EXPECT_EQ(guide.sampleRows, (std::vector<std::string>{"ID|NAME", "1|a|b", "2|"}));
    ASSERT_EQ(guide.examples.size(), 5u);
    EXPECT_EQ(guide.examples[0].filter, "ID=1");
    EXPECT_EQ(guide.examples[0].line, 10);
    EXPECT_EQ(guide.examples[0].expected.ids, "1");
    EXPECT_EQ(guide.examples[0].expected.message, "");
    EXPECT_EQ(guide.examples[1].filter, "NAME=\"a|b\"");
    EXPECT_EQ(guide.examples[1].expected.ids, "");
    EXPECT_EQ(guide.examples[1].expected.message, "");
    EXPECT_EQ(guide.examples[2].expected.ids, "");
    EXPECT_EQ(guide.examples[2].expected.message, "Invalid variant type conversion");
    EXPECT_EQ(guide.examples[3].expected.ids, "1 3");
    EXPECT_EQ(guide.examples[3].expected.message, "Invalid variant type conversion");
    EXPECT_EQ(guide.examples[4].filter, "ID=4");
    EXPECT_EQ(guide.examples[4].line, 23);
    EXPECT_EQ(guide.examples[4].expected.ids, "4");
    // A filter without backquotes and a keeps cell of another form are reported, not skipped.
    ASSERT_EQ(guide.faults.size(), 2u);
    EXPECT_NE(guide.faults[0].find("line 14"), std::string::npos);
    EXPECT_NE(guide.faults[1].find("line 15"), std::string::npos);
}

class FilterGuide : public ConvertFixture {};

TEST_F(FilterGuide, SampleTableIsTheOneTheGuideShows) {
    const std::string text = ReadGuideText();
    ASSERT_FALSE(text.empty()) << "cannot read " << QZ_FILTER_GUIDE;
    const Guide guide = ReadGuide(text);
    ASSERT_FALSE(guide.sampleRows.empty()) << "no table after <!-- sample table --> in " << QZ_FILTER_GUIDE;

    const std::string table = Path("orders.adt");
    WriteFilterGuideTable(table);
    const std::string out = Convert(table, {"/h", "/delimiter=|", "/null=(null)", "/recordseparator=lf"});
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(guide.sampleRows, lines);
}

TEST_F(FilterGuide, EveryExampleKeepsWhatTheGuideSays) {
    const std::string text = ReadGuideText();
    ASSERT_FALSE(text.empty()) << "cannot read " << QZ_FILTER_GUIDE;
    const Guide guide = ReadGuide(text);
    for (const std::string& fault : guide.faults)
        ADD_FAILURE() << QZ_FILTER_GUIDE << ": an example row that follows no convention, " << fault;
    ASSERT_FALSE(guide.examples.empty()) << "no examples in " << QZ_FILTER_GUIDE;

    const std::string table = Path("orders.adt");
    WriteFilterGuideTable(table);
    const std::string target = Path("out.txt");
    for (const Example& example : guide.examples) {
        std::filesystem::remove(target);
        const RunResult r = RunQuillex({table, target, "/fields=id", "/recordseparator=lf", "/filter=" + example.filter}, dir_);
        std::string bytes;
        ReadWholeFile(target, bytes);
        std::string message = r.out;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        const Expected& want = example.expected;
        const std::string where = std::string(QZ_FILTER_GUIDE) + ":" + std::to_string(example.line) + ": " +
                                  example.filter;
        EXPECT_EQ(IdsOf(bytes), want.ids) << where;
        EXPECT_EQ(message, want.message) << where;
        EXPECT_EQ(r.exitStatus, want.message.empty() ? 0 : 1) << where;
        EXPECT_EQ(r.err, "") << where;
    }
}

}  // namespace
}  // namespace qz::test
