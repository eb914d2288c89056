/*
 * Draws the progress lines on standard error and builds their texts. TProgress only reads the
 * clock every kRecordsPerLook records, and only redraws once kRedrawSeconds have passed since the
 * last drawing. TFolderProgress redraws on each table's start and end, under a mutex, because
 * tables on several threads report to it. In both classes drawn_ records whether a line is on
 * screen, so that Finish and Clear erase it only then.
 */
#include "app/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/StandardIo.h"

namespace qz {

namespace {

// Seconds as h:mm:ss.
std::string Duration(double seconds) {
    // Negative times count as zero, and the rest is rounded to whole seconds: 3725.4 s gives
    // "1:02:05".
    const auto s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

TProgress::TProgress(bool wanted, int64_t total)
    : active_(wanted && StandardErrorIsTerminal()), total_(total) {
    // Both times start equal, so the first line is drawn no sooner than kRedrawSeconds into the
    // run.
    if (active_) start_ = lastDrawn_ = SteadySeconds();
}

void TProgress::Look(int64_t n) {
    const double now = SteadySeconds();
    if (now - lastDrawn_ < kRedrawSeconds) return;
    lastDrawn_ = now;
    drawn_ = true;
    // Back to the start of the line, the new text, the rest of the old line cleared.
    WriteStandardError("\r" + ProgressText(n, total_, now - start_) + "\x1b[K");
}

void TProgress::Finish(int64_t written, int64_t filtered, int64_t deleted) {
    if (!active_) return;
    const std::string text = FinalText(written, filtered, deleted, SteadySeconds() - start_);
    // An erased progress line makes room for the final line; if none was drawn, the final line is
    // simply written.
    WriteStandardError((drawn_ ? "\r\x1b[K" : "") + text + "\n");
}

void TProgress::Clear() {
    if (active_ && drawn_) WriteStandardError("\r\x1b[K");
}

std::string TProgress::ProgressText(int64_t read, int64_t total, double seconds) {
    // With no time elapsed the rate is 0, which avoids a division by zero.
    const double rate = seconds > 0 ? static_cast<double>(read) / seconds : 0;
    std::string text = std::to_string(read) + " of " + std::to_string(total) + " records, ";
    text += std::to_string(std::llround(rate)) + " records/s";
    // 500 of 1000 records read in 10 s is 50 records/s, so the 500 left take 10 s: ", 0:00:10
    // left".
    if (rate > 0 && total > read) {
        text += ", " + Duration(static_cast<double>(total - read) / rate) + " left";
    }
    return text;
}

std::string TProgress::FinalText(int64_t written, int64_t filtered, int64_t deleted, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    return std::to_string(written) + " written, " + std::to_string(filtered) + " skipped by the filter, " +
           std::to_string(deleted) + " deleted, " + time + " s";
}

TFolderProgress::TFolderProgress(bool wanted, int64_t tables, int64_t records)
    : active_(wanted && StandardErrorIsTerminal()), tables_(tables), records_(records) {}

void TFolderProgress::TableBegins(const std::string& name) {
    if (!active_) return;
    // Tables converted on several threads call in at once, and the counts and the line must not
    // interleave.
    std::lock_guard lock(mutex_);
    current_ = name;
    Draw();
}

void TFolderProgress::TableEnds(const std::string& name, int64_t records) {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    ++tablesDone_;
    recordsDone_ += records;
    // The name is cleared only if no other table has begun since this one did.
    if (current_ == name) current_.clear();
    Draw();
}

void TFolderProgress::Clear() {
    std::lock_guard lock(mutex_);
    if (active_ && drawn_) WriteStandardError("\r\x1b[K");
}

void TFolderProgress::Draw() {
    // Always called with mutex_ held by TableBegins or TableEnds.
    drawn_ = true;
    WriteStandardError("\r" + Text(tablesDone_, tables_, recordsDone_, records_, current_) + "\x1b[K");
}

std::string TFolderProgress::Text(int64_t tablesDone, int64_t tables, int64_t recordsDone, int64_t records,
                                  const std::string& current) {
    std::string text = std::to_string(tablesDone) + " of " + std::to_string(tables) + " tables, " +
                       std::to_string(recordsDone) + " of " + std::to_string(records) + " records";
    if (!current.empty()) text += ", converting " + current;
    return text;
}

}  // namespace qz
