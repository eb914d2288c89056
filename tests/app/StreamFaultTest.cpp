// A whole database's stream of scripts whose writes fail: the temporary files of the tables that
// wait, or the stream itself, fail at many points, and every stream that results is loaded into
// the real SQLite and PostgreSQL holding a canary table. The canary survives, no row of a failed
// table is committed, and every table the run reports whole is there whole: no value of one
// table ever becomes a statement, whatever fails and wherever. A stream that was cut commits
// nothing, and then every table is reported failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ConvertFixture.h"
#include "FailingStream.h"
#include "NeedProgram.h"
#include "RoundTripSupport.h"
#include "app/Converter.h"
#include "app/ScriptStream.h"
#include "expr/QziRandom.h"
#include "platform/Errors.h"

namespace qz::test {
namespace {

using namespace roundtrip;
using tablebuilder::Cell;
using tablebuilder::RecordSpec;

// Values that are statements, or end one, in one script language or the other.
const char* const kHostile[] = {
    "), (1); DROP TABLE canary; --",
    "');DROP TABLE canary;--",
    "\\.",
    "COMMIT;",
    "x\n\\.\nDROP TABLE canary;\nCOMMIT;\n",
    "\r\nCOMMIT;\r\n",
    "back\\slash",
    "';\n.bail off\nDROP TABLE canary;\n",
};

class StreamFault : public ConvertFixture {
protected:
    void SetUp() override {
        ConvertFixture::SetUp();
        const std::vector<tablebuilder::FieldSpec> fields = {
            {"ID", aftInteger}, {"V", aftString, 60}, {"M", aftMemo}};
        std::vector<RecordSpec> hostile, locked, trailer;
        for (int i = 0; i < 40; ++i) {
            const std::string v = kHostile[i % std::size(kHostile)];
            hostile.push_back({{Cell::Int(i), Cell::Text(v), Cell::Memo(v + v)}});
        }
        // Read as if without its password, this table ends at its record stored encrypted: its
        // script ends with ROLLBACK. Its long memos put most places where its text can be cut
        // inside a quoted value.
        for (int i = 0; i < 200; ++i) {
            RecordSpec r{{Cell::Int(i), Cell::Text(kHostile[i % std::size(kHostile)]), Cell::Memo(std::string(500, 'm'))}};
            if (i == 150) r.patches = {{0, "\x07"}};
            locked.push_back(r);
        }
        // Glued to a text cut inside a quoted value, this one row would close the quote, end the
        // statement, drop the canary and, its statement's ';' and COMMIT following, commit it.
        trailer.push_back({{Cell::Int(0), Cell::Text("), (1, 2, 3); DROP TABLE canary; --"), Cell::Memo("m")}});
        tablebuilder::TableOptions password;
        password.password = "Secret";
        tables_ = {Table(fields, hostile, {}, "hostile"), Table(fields, locked, password, "locked"),
                   Table(fields, trailer, {}, "trailer")};
    }

    struct TStreamRun {
        std::string stream;
        std::vector<bool> failed;  // per table: reported failed
    };

    // The stream of the three tables, as a run with /jobs= converts them when they end in
    // reverse order: the later tables wait (every text they write in a keep file), the first
    // writes through. keepRoom / targetRoom: the bytes the keep files / the target take.
    TStreamRun Run(TOutputFormat format, int64_t keepRoom, int64_t targetRoom) {
        TConversionSettings settings;
        settings.Format = format;
        settings.IgnorePassword = true;
        settings.Threads = 1;
        settings.InStream = true;
        TFailingStream target(targetRoom);
        TStreamRun run;
        run.failed.assign(tables_.size(), true);
        try {
            TScriptStream scripts(target, tables_.size(), format, std::string(), 0, [&]() -> std::unique_ptr<TStream> {
                return std::make_unique<TFailingStream>(keepRoom);
            });
            std::vector<bool> converted(tables_.size(), false);
            for (size_t i = tables_.size(); i-- > 0;) {
                TRunGlue glue;
                ResetRandomState();
                try {
                    ConvertTable(glue, tables_[i], "-", settings, &scripts.Part(i));
                    converted[i] = true;
                } catch (const Exception&) {
                }
                scripts.PartDone(i);
            }
            const std::vector<std::string> failures = scripts.Finish();
            for (size_t i = 0; i < tables_.size(); ++i) run.failed[i] = !converted[i] || !failures[i].empty();
        } catch (const EWriteError&) {
            // Not even the transaction's beginning was written.
        }
        run.stream = target.Text();
        return run;
    }

    // Loads each stream and checks the database after it: `load` loads the file into a
    // database holding only the canary table; `query` answers a query with one value.
    template <class Load, class Query>
    void CheckLoads(TOutputFormat format, const Load& load, const Query& query) {
        const int64_t unlimited = int64_t{1} << 40;
        const TStreamRun whole = Run(format, unlimited, unlimited);
        ASSERT_EQ(whole.failed, (std::vector<bool>{false, true, false}));  // the locked table ends early
        const auto size = static_cast<int64_t>(whole.stream.size());
        const size_t expectedRows[] = {40, 0, 1};
        const char* const names[] = {"hostile", "locked", "trailer"};
        for (const bool failTarget : {false, true}) {
            for (int k = 0; k <= 16; ++k) {
                const int64_t room = size * k / 16 + (k % 3);  // also a few bytes past a line's end
                SCOPED_TRACE((failTarget ? "stream fails after " : "keep files fail after ") + std::to_string(room));
                const TStreamRun run = failTarget ? Run(format, unlimited, room) : Run(format, room, unlimited);
                WriteFile(Path("stream.sql"), run.stream);
                load(Path("stream.sql"));
                EXPECT_EQ(query("SELECT count(*) FROM canary;"), "1");
                for (size_t i = 0; i < tables_.size(); ++i) {
                    SCOPED_TRACE(names[i]);
                    const std::string present = query(format == TOutputFormat::Sqlite
                                                          ? "SELECT count(*) FROM sqlite_master WHERE name = '" +
                                                                std::string(names[i]) + "';"
                                                          : "SELECT count(*) FROM pg_tables WHERE tablename = '" +
                                                                std::string(names[i]) + "';");
                    if (run.failed[i]) {
                        EXPECT_EQ(present, "0");  // nothing of a failed table is committed
                    } else {
                        ASSERT_EQ(present, "1");
                        EXPECT_EQ(query("SELECT count(*) FROM \"" + std::string(names[i]) + "\";"),
                                  std::to_string(expectedRows[i]));
                    }
                }
            }
        }
    }

    std::vector<std::string> tables_;
};

TEST_F(StreamFault, SqliteLoadsNothingButWholeTables) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    const std::string db = Path("s.db");
    auto query = [&](const std::string& sql) {
        WriteFile(Path("q.sql"), sql + "\n");
        Shell("sqlite3 '" + db + "' < '" + Path("q.sql") + "' > '" + Path("q.out") + "' 2>&1");
        std::string out = ReadFile(Path("q.out"));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    auto load = [&](const std::string& file) {
        std::filesystem::remove(db);
        query("CREATE TABLE canary (x INTEGER); INSERT INTO canary VALUES (1);");
        Shell("sqlite3 '" + db + "' < '" + file + "' > /dev/null 2>&1");
    };
    CheckLoads(TOutputFormat::Sqlite, load, query);
}

TEST_F(StreamFault, PostgresLoadsNothingButWholeTables) {
    const PostgresServer server;
    std::string why;
    if (!server.Answers(why)) QZ_SKIP_OR_FAIL_IN_CI(why);
    const ScratchDatabase scratch(server, "qz_streamfault_" + std::to_string(getpid()));
    ASSERT_TRUE(scratch.Made());
    const std::string& database = scratch.Name();
    auto query = [&](const std::string& sql) {
        WriteFile(Path("q.sql"), sql + "\n");
        Shell(server.Psql(database) + " -A -t -f '" + Path("q.sql") + "' > '" + Path("q.out") + "' 2>&1");
        std::string out = ReadFile(Path("q.out"));
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    auto load = [&](const std::string& file) {
        query("DROP TABLE IF EXISTS canary, hostile, locked, trailer; CREATE TABLE canary (x integer); "
              "INSERT INTO canary VALUES (1);");
        Shell(server.Psql(database) + " -f '" + file + "' > /dev/null 2>&1");
    };
    CheckLoads(TOutputFormat::PostgreSql, load, query);
}

// The same through the program: standard output, a file under a file-size limit, fails part
// way; the tables after it are reported failed, and what reached the file loads safely.
TEST_F(StreamFault, StandardOutputFailingPartWay) {
    if (Shell("command -v sqlite3 >/dev/null 2>&1") != 0) QZ_SKIP_OR_FAIL_IN_CI("sqlite3 is not installed");
    std::filesystem::create_directory(Path("db"));
    for (const char* name : {"hostile", "locked", "trailer"}) {
        for (const char* extension : {".adt", ".adm"}) {
            std::filesystem::rename(Path(name + std::string(extension)), Path("db/" + (name + std::string(extension))));
        }
    }
    // 2 blocks of 1 KiB: the first table's script is longer.
    const RunResult r =
        RunShell("ulimit -f 2; \"$Q\" db - /alltables /format=sqlite /ignorepassword /jobs=2 > stream.sql", dir_, 60);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("hostile.adt: failed: Cannot write to file \"-\"."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("trailer.adt: failed: ") + msg::kStreamStopped + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 tables, 3 failed"), std::string::npos) << r.err;
    const std::string db = Path("s.db");
    WriteFile(Path("canary.sql"), "CREATE TABLE canary (x INTEGER); INSERT INTO canary VALUES (1);\n");
    ASSERT_EQ(Shell("sqlite3 '" + db + "' < '" + Path("canary.sql") + "'"), 0);
    Shell("sqlite3 '" + db + "' < '" + Path("stream.sql") + "' > /dev/null 2>&1");
    WriteFile(Path("q.sql"), "SELECT (SELECT count(*) FROM canary) || ' ' || (SELECT count(*) FROM sqlite_master);\n");
    Shell("sqlite3 '" + db + "' < '" + Path("q.sql") + "' > '" + Path("q.out") + "'");
    EXPECT_EQ(ReadFile(Path("q.out")), "1 1\n");
}

}  // namespace
}  // namespace qz::test
