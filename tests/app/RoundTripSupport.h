// What the round trips through the real database programs share: the shell, files, and the
// private PostgreSQL server that tools/start-postgres.sh starts (socket folder QZ_PG_DIR,
// default /tmp/quillex-pg; port QZ_PG_PORT, default 54329).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace qz::test::roundtrip {

inline std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Runs a command line through the shell; returns its exit status.
inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string ReadFile(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

inline std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The private server's socket folder and port.
struct PostgresServer {
    std::string dir = Env("QZ_PG_DIR", "/tmp/quillex-pg");
    std::string port = Env("QZ_PG_PORT", "54329");

    // psql on the server as its user postgres, without the user's psqlrc, in database db.
    std::string Psql(const std::string& db = "postgres") const {
        return "PGCLIENTENCODING=UTF8 psql -X -q -h '" + dir + "' -p " + port + " -U postgres -d " + db;
    }
    // Whether psql is installed and the server answers; why not, when not.
    bool Answers(std::string& why) const {
        if (Shell("command -v psql >/dev/null 2>&1") != 0) {
            why = "psql is not installed";
            return false;
        }
        if (Shell(Psql() + " -c 'SELECT 1' >/dev/null 2>&1") != 0) {
            why = "no PostgreSQL server answers on socket " + dir + " port " + port +
                  "; start one with tools/start-postgres.sh";
            return false;
        }
        return true;
    }
};

// A database of its own on the private server for one test, made afresh and dropped at the end.
class ScratchDatabase {
public:
    ScratchDatabase(const PostgresServer& server, const std::string& name) : server_(server), name_(name) {
        made_ = Shell(server_.Psql() + " -c 'DROP DATABASE IF EXISTS " + name_ + "' -c 'CREATE DATABASE " + name_ +
                      "' >/dev/null 2>&1") == 0;
    }
    ~ScratchDatabase() { Shell(server_.Psql() + " -c 'DROP DATABASE IF EXISTS " + name_ + "' >/dev/null 2>&1"); }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool Made() const { return made_; }
    const std::string& Name() const { return name_; }

private:
    const PostgresServer& server_;
    std::string name_;
    bool made_ = false;
};

}  // namespace qz::test::roundtrip
