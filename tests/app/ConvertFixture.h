// End-to-end test support: builds tables in a fresh folder and runs the real quillex on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TableBuilder.h"

namespace qz::test {

class ConvertFixture : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTempFolder(); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes the table (and its memo file) as NAME.adt in the test folder; returns its path.
    std::string Table(std::vector<tablebuilder::FieldSpec> fields, const std::vector<tablebuilder::RecordSpec>& records,
                      tablebuilder::TableOptions options = {}, const std::string& name = "t") {
        const std::string path = Path(name + ".adt");
        tablebuilder::WriteTable(path, std::move(fields), records, std::move(options));
        return path;
    }

    // Converts source into out.txt with the options; checks the exit status and returns the
    // target's bytes ("<none>" when no target was created).
    std::string Convert(const std::string& source, std::vector<std::string> options = {}, int expectedExit = 0,
                        std::string* console = nullptr) {
        const std::string target = Path("out.txt");
        std::filesystem::remove(target);
        std::vector<std::string> args = {source, target};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult r = RunQuillex(args, dir_);
        EXPECT_EQ(r.exitStatus, expectedExit) << r.out << r.err;
        if (console) *console = r.out;
        std::string bytes;
        if (!ReadWholeFile(target, bytes)) return "<none>";
        return bytes;
    }

    std::string dir_;
};

}  // namespace qz::test
