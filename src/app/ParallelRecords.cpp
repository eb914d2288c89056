#include "app/ParallelRecords.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "adt/QzADT.h"
#include "app/Glue.h"
#include "output/LineWriter.h"
#include "output/OutputBuffer.h"
#include "platform/Signals.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

namespace {

// What a worker made of a batch of records [start, end).
struct TBatch {
    int64_t start = 0;
    int64_t end = 0;
    std::string text;               // the lines, one after the other
    std::vector<size_t> lineEnds;   // where each complete line ends in text
    std::vector<int64_t> lineRecords;  // and whose line it is
    TRunTally tally;
    TMemoTally memo;                // what the batch added
    int64_t stoppedAt = -1;         // the records from here to end are left to the writer
    bool cut = false;               // the file ends inside the batch
    int64_t recordsInFile = 0;      // then: the records the file holds
    std::exception_ptr error;       // what ended the run at the batch's last record
    bool ready = false;             // written by the worker, not yet taken by the writer
};

TMemoTally MemoAdded(const TMemoTally& before, const TMemoTally& after) {
    return {after.missing - before.missing, after.cut - before.cut, after.foundName};
}

void AddMemo(TMemoTally& total, const TMemoTally& added) {
    total.missing += added.missing;
    total.cut += added.cut;
    if (total.foundName.empty()) total.foundName = added.foundName;
}

// What a stretch of records added to a running tally.
TRunTally TallySince(const TRunTally& before, const TRunTally& now) {
    TRunTally d;
    d.read = now.read - before.read;
    d.delivered = now.delivered - before.delivered;
    d.written = now.written - before.written;
    d.skipped = now.skipped - before.skipped;
    d.unfit = now.unfit - before.unfit;
    if (before.firstUnfitRecord == 0) {
        d.firstUnfitRecord = now.firstUnfitRecord;
        d.firstUnfitField = now.firstUnfitField;
    }
    return d;
}

// A worker's own reader, row, filter and line writer.
class TWorker {
public:
    TWorker(const TParallelTable& table) {
        const TConversionSettings& settings = table.settings;
        stream_ = TFileStream::OpenRead(table.source);
        PrepareReader(reader_, table.source, table.memoName, settings);
        reader_.DeletedRecordsFrom = &table.loaded;
        reader_.LoadFromStream(*stream_);
        glue_.Reader = &reader_;
        glue_.RowBuffer = &row_;
        glue_.FilterText = settings.FilterText;
        glue_.Warnings = TWarnings(settings.Strict);
        writer_ = std::make_unique<TLineWriter>(OutputDescriptionOf(settings));
        for (const TColumnSpec& c : table.columns) writer_->AddColumn(c);
        writer_->LeaveRowsUnframed();
        writer_->ReadBytesFrom(&reader_);
        processor_ = std::make_unique<TRecordProcessor>(glue_, *writer_, settings, table.source);
    }
    ~TWorker() {
        glue_.Reader = nullptr;
        glue_.RowBuffer = nullptr;
    }

    void Fill(TBatch& b, size_t batchBytes) {
        TRecordProcessor& p = *processor_;
        p.Tally() = TRunTally{};
        const TMemoTally before = MemoTallyOf(reader_);
        int64_t r = b.start;
        try {
            for (; r < b.end; ++r) {
                if (b.text.size() >= 2 * batchBytes) {
                    b.stoppedAt = r;
                    break;
                }
                ThrowIfStopped();
                const TRecordStep step = p.Process(r, b.text, false);
                if (step == TRecordStep::Written) {
                    b.lineEnds.push_back(b.text.size());
                    b.lineRecords.push_back(r);
                } else if (step == TRecordStep::NotInFile) {
                    b.cut = true;
                    b.recordsInFile = reader_.RecordsInFile();
                    break;
                } else if (step == TRecordStep::LongMemo) {
                    b.stoppedAt = r;
                    break;
                }
            }
        } catch (...) {
            b.error = std::current_exception();
        }
        b.tally = p.Tally();
        b.memo = MemoAdded(before, MemoTallyOf(reader_));
    }

private:
    std::unique_ptr<TFileStream> stream_;
    TADT reader_;
    TSpreadSheetRow row_;
    TRunGlue glue_;
    std::unique_ptr<TLineWriter> writer_;
    std::unique_ptr<TRecordProcessor> processor_;
};

// The batches between the workers and the writer: a ring of slots, a worker taking batch k
// only while it lies within the ring's length of the batches written. Batches are taken in
// order, each beginning where the one before it ends.
class TBatchRing {
public:
    TBatchRing(int64_t records, size_t slots, size_t share, int64_t firstRecords)
        : records_(records), ring_(slots), share_(share), perBatch_(firstRecords) {}

    // The next batch for a worker (its index, its records set in its slot), or -1 when there
    // is none or the run stops.
    int64_t Take() {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] {
            return stop_ || nextStart_ >= records_ || next_ < written_ + static_cast<int64_t>(ring_.size());
        });
        if (stop_ || nextStart_ >= records_) return -1;
        const int64_t k = next_++;
        TBatch& b = Slot(k);
        b.start = nextStart_;
        b.end = std::min(records_, nextStart_ + perBatch_);
        nextStart_ = b.end;
        if (nextStart_ >= records_) {
            batches_ = next_;
            filled_.notify_all();  // the writer may wait for a batch that will not come
        }
        return k;
    }
    TBatch& Slot(int64_t k) { return ring_[static_cast<size_t>(k) % ring_.size()]; }
    // Batch k is filled; its lines tell how many records the next batches take.
    void Done(int64_t k) {
        {
            std::lock_guard lock(mutex_);
            TBatch& b = Slot(k);
            b.ready = true;
            const int64_t processed = (b.stoppedAt >= 0 ? b.stoppedAt : b.end) - b.start;
            if (processed > 0 && !b.text.empty()) {
                perBatch_ = RecordsPerBatch(share_, static_cast<double>(b.text.size()) / static_cast<double>(processed));
            }
        }
        filled_.notify_all();
    }
    // Waits for batch k; nullptr when every record is in an earlier batch.
    TBatch* Wait(int64_t k) {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return Slot(k).ready || (batches_ >= 0 && k >= batches_); });
        return Slot(k).ready ? &Slot(k) : nullptr;
    }
    // Batch k is written: its slot is free.
    void Written(int64_t k) {
        {
            std::lock_guard lock(mutex_);
            Slot(k).ready = false;
            written_ = k + 1;
        }
        free_.notify_all();
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        free_.notify_all();
    }

private:
    const int64_t records_;
    std::vector<TBatch> ring_;
    const size_t share_;
    int64_t perBatch_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::condition_variable filled_;
    int64_t next_ = 0;        // the next batch's index
    int64_t nextStart_ = 0;   // and its first record
    int64_t batches_ = -1;    // how many there are, once the last is taken
    int64_t written_ = 0;
    bool stop_ = false;
};

}  // namespace

int RecordThreads(int requested, int cores) {
    return std::clamp(requested, 1, kThreadsPerCore * std::max(cores, 1));
}

TBatchPlan PlanBatches(int threads, uint32_t recordLength) {
    TBatchPlan plan;
    plan.slots = static_cast<size_t>(std::max(threads, 1)) + 2;  // one per worker, one being written, one spare
    plan.bytes = std::min(kBatchesBytes / plan.slots, size_t{1} << 20);
    // Until a batch is written, lines are taken to be up to four times as long as the records
    // (JSON lines' keys, a script's escapes), so that the first batches rarely end early.
    plan.firstRecords = RecordsPerBatch(plan.bytes, 4.0 * std::max<uint32_t>(recordLength, 1));
    return plan;
}

int64_t RecordsPerBatch(size_t share, double bytesPerRecord) {
    const double records = 0.75 * static_cast<double>(share) / std::max(bytesPerRecord, 1.0);
    return std::clamp<int64_t>(static_cast<int64_t>(records), 16, 65536);
}

void RunRecordsInParallel(const TParallelTable& table, int threads, TRecordProcessor& mainProcessor, TRunGlue& mainGlue,
                          TLineWriter& mainWriter, TOutputBuffer& output, TProgress& progress, TRunTally& total,
                          TMemoTally& memo) {
    const TBatchPlan plan = PlanBatches(threads, table.recordLength);
    TBatchRing ring(table.records, plan.slots, plan.bytes, plan.firstRecords);
    auto work = [&] {
        std::unique_ptr<TWorker> worker;
        std::exception_ptr setupError;
        for (int64_t k = ring.Take(); k >= 0; k = ring.Take()) {
            TBatch& b = ring.Slot(k);
            b.text.clear();
            b.lineEnds.clear();
            b.lineRecords.clear();
            b.tally = TRunTally{};
            b.memo = TMemoTally{};
            b.stoppedAt = -1;
            b.cut = false;
            b.error = nullptr;
            if (!worker && !setupError) {
                try {
                    worker = std::make_unique<TWorker>(table);
                } catch (...) {
                    // The table could be read a moment ago: it ends the run at this batch.
                    setupError = std::current_exception();
                }
            }
            if (worker) {
                worker->Fill(b, plan.bytes);
            } else {
                b.error = setupError;
            }
            ring.Done(k);
        }
    };
    std::vector<std::thread> workers;
    struct Join {
        TBatchRing& ring;
        std::vector<std::thread>& workers;
        ~Join() {
            ring.Stop();
            for (std::thread& w : workers) w.join();
        }
    } join{ring, workers};
    for (int i = 0; i < threads; ++i) workers.emplace_back(work);

    TADT& mainReader = *mainGlue.Reader;
    std::string& line = output.Buffer();
    const bool framed = mainWriter.FramesRows();
    auto noteCut = [&](int64_t recordsInFile) {
        mainGlue.Warnings.Note(TWarningKind::CutTable, msg::CutTable(recordsInFile, table.records));
    };
    // Values written as null, said with the run's count and first record as the one-thread
    // loop says them. (Under /strict the first one is the error of the record that holds it.)
    int64_t unfitNoted = 0;
    auto noteUnfit = [&] {
        if (total.unfit == unfitNoted || mainGlue.Warnings.Strict()) return;
        unfitNoted = total.unfit;
        mainGlue.Warnings.Note(TWarningKind::UnfitValues,
                               msg::UnfitValues(total.unfit, total.firstUnfitRecord,
                                                mainReader.FieldName(total.firstUnfitField)));
    };
    for (int64_t k = 0;; ++k) {
        TBatch* waited = ring.Wait(k);
        if (waited == nullptr) break;  // every record written
        TBatch& b = *waited;
        if (framed) {
            size_t from = 0;
            for (size_t i = 0; i < b.lineEnds.size(); ++i) {
                mainWriter.FrameRow(line, std::string_view(b.text.data() + from, b.lineEnds[i] - from));
                output.LineDone(b.lineRecords[i]);
                from = b.lineEnds[i];
            }
        } else if (!b.lineEnds.empty()) {
            output.WriteLines(std::string_view(b.text.data(), b.lineEnds.back()), b.lineEnds, b.lineRecords);
        }
        progress.RecordRead(b.end - 1);
        total.Add(b.tally);
        AddMemo(memo, b.memo);
        noteUnfit();
        if (b.error) std::rethrow_exception(b.error);
        if (b.cut) {
            noteCut(b.recordsInFile);
            return;
        }
        // The records the worker left: converted here, straight to the output.
        if (b.stoppedAt >= 0) {
            const TRunTally before = mainProcessor.Tally();
            const TMemoTally memoBefore = MemoTallyOf(mainReader);
            auto account = [&] {
                total.Add(TallySince(before, mainProcessor.Tally()));
                AddMemo(memo, MemoAdded(memoBefore, MemoTallyOf(mainReader)));
                noteUnfit();
            };
            TRecordStep step;
            try {
                step = ConvertRecordsHere(mainProcessor, b.stoppedAt, b.end, output, nullptr, mainGlue.Warnings,
                                          table.records);
            } catch (...) {
                account();
                throw;
            }
            account();
            if (step == TRecordStep::NotInFile) return;
        }
        ring.Written(k);
    }
}

}  // namespace qz
