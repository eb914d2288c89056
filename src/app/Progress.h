// The progress report of /progress on standard error: while the records are read, a line that
// is redrawn at most five times a second (records read of the total, records per second, time
// left); at the end "W written, F skipped by the filter, D deleted, S.S s". Only when standard
// error is a terminal; otherwise nothing is written.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace qz {

class TProgress {
public:
    // total: the records the table says it holds.
    TProgress(bool wanted, int64_t total);

    bool Active() const { return active_; }
    // Record n (counted from 0) has been read. Looks at the clock only every few records.
    void RecordRead(int64_t n) {
        if (active_ && (n & (kRecordsPerLook - 1)) == 0) Look(n);
    }
    // The final line: written records, records the filter skipped, records not delivered.
    void Finish(int64_t written, int64_t filtered, int64_t deleted);
    // Ends without the final line: the progress line, if drawn, is cleared.
    void Clear();

    // The texts, for tests: the progress line (without the return that starts it) and the final
    // line (without its LF).
    static std::string ProgressText(int64_t read, int64_t total, double seconds);
    static std::string FinalText(int64_t written, int64_t filtered, int64_t deleted, double seconds);

private:
    static constexpr int64_t kRecordsPerLook = 1024;
    static constexpr double kRedrawSeconds = 0.2;

    void Look(int64_t n);

    bool active_;
    int64_t total_;
    double start_ = 0;
    double lastDrawn_ = 0;
    bool drawn_ = false;
};

// The progress of a whole database (/progress with /alltables) on standard error, when it is a
// terminal: one line, redrawn as each table begins and ends, that says the tables done of all,
// the records of the tables done of the run's total, and the table being converted. Tables
// converted side by side report from their threads.
class TFolderProgress {
public:
    // tables: the tables of the run; records: the records their headers announce.
    TFolderProgress(bool wanted, int64_t tables, int64_t records);

    void TableBegins(const std::string& name);
    // A table has ended; records: the records its header announced.
    void TableEnds(const std::string& name, int64_t records);
    // The line, if drawn, is cleared (before the run's report).
    void Clear();

    // The line's text (without the return that starts it), for tests.
    static std::string Text(int64_t tablesDone, int64_t tables, int64_t recordsDone, int64_t records,
                            const std::string& current);

private:
    void Draw();

    const bool active_;
    const int64_t tables_, records_;
    std::mutex mutex_;
    int64_t tablesDone_ = 0, recordsDone_ = 0;
    std::string current_;
    bool drawn_ = false;
};

}  // namespace qz
