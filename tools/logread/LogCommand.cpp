#include "LogCommand.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "EventHtml.h"
#include "EventJson.h"
#include "EventReview.h"
#include "EventTable.h"
#include "ExitStatus.h"
#include "InputSource.h"
#include "LogScan.h"
#include "LogSummary.h"
#include "OutputFile.h"

namespace zyrcam::logread {

namespace {

using croputil::kExitCheckFailed;
using croputil::kExitInputCut;
using croputil::kExitOk;
using croputil::kExitToolFailed;
using croputil::kExitUsage;

// Output of one input kept while the inputs before it are written: in memory up to
// kSpoolMemoryBytes, then in an unnamed temporary file, so that memory stays bounded however many
// events an input has. When no temporary file can be had (too many open files, no room), the rest
// of the input's rows are counted, not kept, and failure() says why.
class Spool {
public:
    explicit Spool(std::size_t memoryBytes) : mMemoryBytes(memoryBytes) {}
    ~Spool() {
        if (mFile != nullptr) std::fclose(mFile);
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void write(const std::string& text) {
        if (!mFailure.empty()) {
            ++mLostWrites;
            return;
        }
        if (mFile == nullptr && mMemory.size() + text.size() <= mMemoryBytes) {
            mMemory += text;
            return;
        }
        if (mFile == nullptr) {
            mFile = std::tmpfile();
            if (mFile == nullptr) {
                mFailure = std::strerror(errno);
                ++mLostWrites;
                return;
            }
        }
        if (std::fwrite(text.data(), 1, text.size(), mFile) != text.size()) {
            mFailure = std::strerror(errno);
            ++mLostWrites;
        }
    }

    // Empty, or why rows were lost (and lostWrites() of them).
    const std::string& failure() const { return mFailure; }
    std::uint64_t lostWrites() const { return mLostWrites; }

    template <typename Line>
    void forEachLine(Line&& line) {
        std::string text;
        auto add = [&](char c) {
            if (c == '\n') {
                line(text);
                text.clear();
            } else {
                text.push_back(c);
            }
        };
        for (const char c : mMemory) add(c);
        if (mFile != nullptr) {
            std::rewind(mFile);
            int c;
            while ((c = std::fgetc(mFile)) != EOF) add(static_cast<char>(c));
        }
        if (!text.empty()) line(text);
    }

private:
    std::size_t mMemoryBytes;
    std::string mMemory;
    std::FILE* mFile = nullptr;
    std::string mFailure;
    std::uint64_t mLostWrites = 0;
};

// The files to read: each argument, a folder's regular files (recursively, in name order).
std::vector<std::string> expandInputs(const std::vector<std::string>& arguments, std::ostream& err,
                                      bool& failed) {
    std::vector<std::string> inputs;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (argument != "-" && std::filesystem::is_directory(argument, error)) {
            std::vector<std::string> found;
            for (auto it = std::filesystem::recursive_directory_iterator(argument, error);
                 !error && it != std::filesystem::recursive_directory_iterator();
                 it.increment(error)) {
                if (it->is_regular_file(error)) found.push_back(it->path().string());
            }
            if (error) {
                err << "croputil log: " << argument
                    << ": cannot list the folder: " << error.message() << "\n";
                failed = true;
            }
            std::sort(found.begin(), found.end());
            if (found.empty() && !error) {
                err << "croputil log: " << argument << ": the folder holds no files\n";
                failed = true;
            }
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else {
            inputs.push_back(argument);
        }
    }
    if (arguments.empty()) inputs.push_back("-");
    return inputs;
}

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// One line on a terminal, rewritten in place, once the input has taken more than a second.
class ProgressLine {
public:
    ProgressLine(bool enabled, std::ostream& err)
        : mEnabled(enabled), mErr(err), mStart(std::chrono::steady_clock::now()) {}
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const std::string& text) {
        if (!mEnabled) return;
        std::lock_guard<std::mutex> lock(mMutex);
        if (std::chrono::steady_clock::now() - mStart < std::chrono::seconds(1)) return;
        mErr << "\r\x1b[Kcroputil log: " << text << std::flush;
        mShown = true;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mShown) mErr << "\r\x1b[K" << std::flush;
        mShown = false;
    }

private:
    bool mEnabled;
    std::ostream& mErr;
    std::chrono::steady_clock::time_point mStart;
    std::mutex mMutex;
    bool mShown = false;
};

struct InputRun {
    InputReport report;
    LogSummary summary;
    std::unique_ptr<Spool> spool;  // rows (text) or event lines (JSON), several inputs only
    std::unique_ptr<EventHtmlCollector> html;
    std::string toolFailure;     // why rows read could not be kept for the output, or empty
    std::exception_ptr failure;  // what ended the input's worker (out of memory), or null
    bool done = false;
};

// What every input adds up to, in the order of the inputs.
struct Totals {
    LogSummary summary;
    std::vector<InputReport> reports;
    bool unreadable = false;  // an input could not be read to its end
    bool toolFailed = false;  // rows read could not be kept for the output
    bool cut = false;         // an input was read in part: up to a cut or a failure
};

// An input that cannot be opened is a bad argument: each is named, and nothing is read. The
// check opens nothing: each input is opened once, by its scan.
bool everyInputOpens(const std::vector<std::string>& inputs, std::ostream& err) {
    bool opens = true;
    for (const std::string& input : inputs) {
        try {
            checkInput(input);
        } catch (const InputError& error) {
            err << "croputil log: " << error.what() << "\n";
            opens = false;
        }
    }
    return opens;
}

// The rows of the report on `out`: the table, or the JSON object's events and its end.
class RowWriter {
public:
    RowWriter(bool json, std::ostream& out)
        : mJson(json), mOut(out), mTable(out), mJsonWriter(out) {}

    void begin() {
        if (mJson) mJsonWriter.begin();
    }

    void event(const CorrectionEvent& event) {
        if (mJson) {
            mJsonWriter.event(event);
        } else {
            mTable.event(event);
        }
    }

    // The rows of one of several inputs, kept in its spool.
    void spooled(const std::string& input, Spool& spool) {
        if (mJson) {
            spool.forEachLine([&](const std::string& line) { mJsonWriter.eventText(line); });
        } else {
            mTable.beginInput(input);
            spool.forEachLine([&](const std::string& line) { mOut << line << "\n"; });
        }
    }

    void end(const Totals& totals, bool rechecked) {
        if (mJson) {
            mJsonWriter.end(totals.reports, totals.summary, rechecked,
                            totals.unreadable              ? "unreadable-input"
                            : totals.cut                   ? "cut-input"
                            : totals.summary.disagrees > 0 ? "disagreements"
                                                           : "ok");
        } else {
            mOut << summaryText(totals.summary, totals.reports, rechecked);
        }
    }

private:
    bool mJson;
    std::ostream& mOut;
    EventTableWriter mTable;
    EventJsonWriter mJsonWriter;
};

// Writes one input's rows into its spool as they come, in the form RowWriter::spooled replays.
class SpoolWriter {
public:
    SpoolWriter(bool json, Spool& spool) : mJson(json), mSpool(spool), mTable(mRows) {
        // A string stream keeps an allocation failure to itself (it sets badbit and drops the
        // rest): thrown on, it ends the run as out of memory instead of losing rows.
        mRows.exceptions(std::ios::badbit);
    }

    void event(const CorrectionEvent& event) {
        if (mJson) {
            mSpool.write(jsonLine(eventJson(event)) + "\n");
        } else {
            mTable.event(event);
            mSpool.write(mRows.str());
            mRows.str({});
        }
    }

private:
    bool mJson;
    Spool& mSpool;
    std::ostringstream mRows;
    EventTableWriter mTable;
};

// Reads the inputs and hands their rows to a RowWriter in the order of the inputs.
class InputScan {
public:
    InputScan(const LogOptions& options, const std::vector<std::string>& inputs, RowWriter& rows,
              std::ostream& err)
        : mOptions(options),
          mInputs(inputs),
          mRows(rows),
          mRuns(inputs.size()),
          mProgress(options.progress, err) {}

    // The picture of the row numbered `row` (from 1, as the table numbers them) is kept.
    void drawRow(std::uint64_t row) { mRowWanted = row; }
    std::uint64_t rowCount() const { return mRowsSeen; }
    const std::string& picture() const { return mPicture; }

    std::vector<InputRun> run() {
        if (mInputs.size() == 1) {
            scanAlone();
        } else {
            scanInParallel();
        }
        mProgress.clear();
        return std::move(mRuns);
    }

    // The inputs' summaries, merged in the order of the inputs as each was written.
    const LogSummary& summary() const { return mSummary; }

private:
    // One input, its rows written as they come.
    void scanAlone() {
        scanOne(0, [&](CorrectionEvent&& event) { mRows.event(event); });
        mRuns[0].done = true;
        mSummary.merge(mRuns[0].summary);
    }

    // Inputs are read on all cores; their outputs are written in the order of the inputs, each as
    // soon as it and those before it are done.
    void scanInParallel() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // A row is numbered across the inputs: they are then read one after the other.
        const std::size_t workers =
                mRowWanted > 0 ? 1
                               : std::min<std::size_t>(mInputs.size(),
                                                       mOptions.jobs > 0 ? mOptions.jobs : cores);
        mWindow = 2 * workers;
        std::vector<std::thread> pool;
        // A failure here or in a worker (out of memory) stops the workers and is thrown on once
        // they are joined.
        std::exception_ptr failure;
        try {
            pool.reserve(workers);
            for (std::size_t w = 0; w < workers; ++w) {
                try {
                    pool.emplace_back([this] { work(); });
                } catch (...) {
                    // Fewer workers than asked for will do, but not none.
                    if (pool.empty()) throw;
                    break;
                }
            }
            for (std::size_t i = 0; i < mInputs.size(); ++i) {
                {
                    std::unique_lock<std::mutex> lock(mMutex);
                    mFinished.wait(lock, [&] { return mRuns[i].done; });
                }
                if (mRuns[i].failure) std::rethrow_exception(mRuns[i].failure);
                writeSpooled(i);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopped = true;
        }
        mMayTake.notify_all();
        for (std::thread& worker : pool) worker.join();
        if (failure) std::rethrow_exception(failure);
    }

    // A worker: takes the next input not yet taken until none is left. At most mWindow inputs
    // are read ahead of the one being written, so that as many spools at most are open at once.
    void work() {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mMayTake.wait(lock, [&] {
                    return mStopped || mNextInput >= mInputs.size() ||
                           mNextInput < mWritten + mWindow;
                });
                if (mStopped) return;
                i = mNextInput++;
            }
            if (i >= mInputs.size()) return;
            std::exception_ptr failure;
            try {
                mRuns[i].spool = std::make_unique<Spool>(mOptions.spoolMemoryBytes);
                SpoolWriter spool(mOptions.json, *mRuns[i].spool);
                scanOne(i, [&](CorrectionEvent&& event) { spool.event(event); });
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mRuns[i].failure = failure;
            mRuns[i].done = true;
            ++mDoneCount;
            mFinished.notify_all();
            try {
                mProgress.show(std::to_string(mDoneCount) + " of " +
                               std::to_string(mInputs.size()) + " inputs read");
            } catch (const std::bad_alloc&) {
                // The progress line is left as it was.
            }
        }
    }

    void writeSpooled(std::size_t index) {
        InputRun& run = mRuns[index];
        mRows.spooled(mInputs[index], *run.spool);
        // What is written is let go: the summary merged, the pictures the page shows from an
        // earlier input dropped (the page shows the first of each kind).
        mSummary.merge(run.summary);
        run.summary = LogSummary{};
        if (run.html) keepNewPictures(*run.html);
        if (!run.spool->failure().empty()) {
            run.toolFailure = mInputs[index] + ": " + std::to_string(run.spool->lostWrites()) +
                              " row(s) read but left out: no temporary file to keep them in (" +
                              run.spool->failure() + ")";
        }
        run.spool.reset();
        std::lock_guard<std::mutex> lock(mMutex);
        ++mWritten;
        mMayTake.notify_all();
    }

    // Adds the event to the input's page rows while the page's budget lasts.
    void collect(EventHtmlCollector& html, const CorrectionEvent& event) {
        if (mPageBytes.load() >= mOptions.pageBytes) {
            ++html.rowsLeftOut;
            return;
        }
        const std::size_t before = pageBytesOf(html);
        html.add(event);
        mPageBytes += pageBytesOf(html) - before;
    }

    void keepNewPictures(EventHtmlCollector& html) {
        std::vector<std::string> pictures, kinds;
        std::size_t dropped = 0;
        for (std::size_t i = 0; i < html.pictures.size(); ++i) {
            if (mShownKinds.insert(html.pictureKinds[i]).second) {
                pictures.push_back(std::move(html.pictures[i]));
                kinds.push_back(std::move(html.pictureKinds[i]));
            } else {
                dropped += html.pictures[i].size();
            }
        }
        html.pictures = std::move(pictures);
        html.pictureKinds = std::move(kinds);
        mPageBytes -= std::min(dropped, mPageBytes.load());
    }

    static std::size_t pageBytesOf(const EventHtmlCollector& html) {
        std::size_t bytes = 0;
        for (const std::string& row : html.rows) bytes += row.size();
        for (const std::string& picture : html.pictures) bytes += picture.size();
        return bytes;
    }

    void scanOne(std::size_t index, const EventSink& sink) {
        ScanOptions scanOptions;
        scanOptions.recheck = mOptions.recheck;
        scanOptions.filter = mOptions.filter;
        if (mInputs.size() == 1 && mOptions.progress) {
            scanOptions.progress = [&](std::uint64_t done, std::uint64_t total) {
                mProgress.show(mInputs[index] + ": " + megabytes(done) +
                               (total > 0 ? " of " + megabytes(total) : std::string()));
            };
        }
        InputRun& run = mRuns[index];
        if (mOptions.html) run.html = std::make_unique<EventHtmlCollector>();
        run.report = scanInput(mInputs[index], scanOptions, [&](CorrectionEvent&& event) {
            run.summary.add(event);
            if (run.html) collect(*run.html, event);
            if (mRowWanted > 0 && ++mRowsSeen == mRowWanted) mPicture = eventSvg(event);
            if (!mOptions.summaryOnly) sink(std::move(event));
        });
    }

    const LogOptions& mOptions;
    const std::vector<std::string>& mInputs;
    RowWriter& mRows;
    std::vector<InputRun> mRuns;
    ProgressLine mProgress;
    std::mutex mMutex;
    std::condition_variable mFinished, mMayTake;
    std::size_t mNextInput = 0, mWritten = 0, mDoneCount = 0;
    std::size_t mWindow = 1;
    bool mStopped = false;
    std::atomic<std::size_t> mPageBytes{0};
    std::set<std::string> mShownKinds;  // of the pictures kept, in the written inputs
    LogSummary mSummary;
    std::uint64_t mRowWanted = 0;  // 0: no picture
    std::uint64_t mRowsSeen = 0;   // by the one worker, or the one input's scan
    std::string mPicture;
};

// The inputs' summaries merged and their reports listed; each input's error and unattributed
// lines are named on `err`.
Totals addUp(const std::vector<InputRun>& runs, const LogSummary& summary, std::ostream& err) {
    Totals totals;
    totals.summary = summary;
    for (const InputRun& run : runs) {
        totals.reports.push_back(run.report);
        if (!run.report.error.empty()) {
            err << "croputil log: " << run.report.error << "\n";
            // Read in part when some of its text came before the end; else not read at all.
            if (run.report.ended && run.report.ended->byte > 0) {
                totals.cut = true;
            } else {
                totals.unreadable = true;
            }
        }
        if (!run.toolFailure.empty()) {
            err << "croputil log: " << run.toolFailure << "\n";
            totals.toolFailed = true;
        }
        for (const std::string& note : inputNotes(run.report)) {
            err << "croputil log: " << run.report.name << ": " << note << "\n";
        }
    }
    return totals;
}

// The HTML page into its file, opened before anything was read; false (with the reason on
// `err`) when it could not be written.
bool writePage(croputil::OutputFile& file, const std::string& path,
               const std::vector<InputRun>& runs, const Totals& totals, bool rechecked,
               std::ostream& err) {
    std::vector<const EventHtmlCollector*> collectors;
    for (const InputRun& run : runs) collectors.push_back(run.html.get());
    file.write(htmlPage(collectors, totals.summary, totals.reports, rechecked));
    std::string reason;
    if (!file.close(reason)) {
        err << "croputil log: --html '" << path << "': cannot write the file: " << reason << "\n";
        return false;
    }
    return true;
}

// --svg FILE --row N: the row's number, or 0 with the reason on `err`.
std::uint64_t pictureRow(const LogOptions& options, std::ostream& err) {
    if (options.svg.empty() != options.row.empty()) {
        err << "croputil log: "
            << (options.svg.empty() ? "--row '" + options.row + "'" : "--svg '" + options.svg + "'")
            << ": expected --svg FILE and --row N together (the picture of row N into FILE)\n";
        return 0;
    }
    std::uint64_t row = 0;
    const char* end = options.row.data() + options.row.size();
    const auto [after, error] = std::from_chars(options.row.data(), end, row);
    if (error != std::errc() || after != end || row == 0) {
        err << "croputil log: --row '" << options.row
            << "': expected a row number from 1, as the table numbers its rows\n";
        return 0;
    }
    return row;
}

// The picture's file, opened before anything is read so that a path that cannot be written is
// refused with nothing read; false with the reason on `err`.
bool openPicture(const std::string& path, croputil::OutputFile& file, std::ostream& err) {
    std::string reason;
    if (file.open(path, reason)) return true;
    err << "croputil log: --svg '" << path << "': cannot write the file: " << reason << "\n";
    return false;
}

// The row's picture written, or the reason on `err`: the status, or kExitOk.
int writePicture(const LogOptions& options, const InputScan& scan, croputil::OutputFile& file,
                 std::ostream& err) {
    std::string reason;
    if (scan.picture().empty()) {
        file.close(reason);
        std::remove(options.svg.c_str());
        err << "croputil log: --row '" << options.row << "': there "
            << (scan.rowCount() == 1 ? std::string("is 1 row")
                                     : "are " + std::to_string(scan.rowCount()) + " rows")
            << (options.filter.empty() ? "" : " after the filters")
            << "; expected a row number from 1 to " << scan.rowCount() << "\n";
        return kExitUsage;
    }
    file.write(scan.picture());
    if (!file.close(reason)) {
        err << "croputil log: --svg '" << options.svg << "': cannot write the file: " << reason
            << "\n";
        return kExitToolFailed;
    }
    return kExitOk;
}

// 4 when an output could not be written whole, 2 when an input could not be read, 6 when one was
// read in part, 1 when the recheck disagrees, else 0.
int exitStatus(const Totals& totals, bool pageWritten) {
    if (!pageWritten || totals.toolFailed) return kExitToolFailed;
    if (totals.unreadable) return kExitUsage;
    if (totals.cut) return kExitInputCut;
    return totals.summary.disagrees > 0 ? kExitCheckFailed : kExitOk;
}

}  // namespace

int runLog(const LogOptions& options, std::ostream& out, std::ostream& err) {
    if (const std::string problem = checkFilter(options.filter); !problem.empty()) {
        err << "croputil log: " << problem << "\n";
        return kExitUsage;
    }
    std::uint64_t row = 0;
    if (!options.svg.empty() || !options.row.empty()) {
        row = pictureRow(options, err);
        if (row == 0) return kExitUsage;
    }
    bool unreadable = false;
    const std::vector<std::string> inputs = expandInputs(options.inputs, err, unreadable);
    if (!everyInputOpens(inputs, err) || unreadable) return kExitUsage;
    // The page's file is opened before anything is read, so that a path that cannot be written
    // is refused with nothing done.
    croputil::OutputFile page;
    if (options.html) {
        std::string reason;
        if (options.html->empty()) {
            err << "croputil log: --html '': expected the name of the page's file\n";
            return kExitUsage;
        }
        if (!page.open(*options.html, reason)) {
            err << "croputil log: --html '" << *options.html
                << "': cannot write the file: " << reason << "\n";
            return kExitUsage;
        }
    }
    croputil::OutputFile picture;
    if (row > 0 && !openPicture(options.svg, picture, err)) return kExitUsage;
    std::optional<SilencedLibraryLog> silenced;
    if (options.recheck) silenced.emplace();

    RowWriter rows(options.json, out);
    rows.begin();
    InputScan scan(options, inputs, rows, err);
    if (row > 0) scan.drawRow(row);
    const std::vector<InputRun> runs = scan.run();
    const Totals totals = addUp(runs, scan.summary(), err);
    rows.end(totals, options.recheck);
    const bool pageWritten =
            !options.html || writePage(page, *options.html, runs, totals, options.recheck, err);
    const int pictureStatus = row > 0 ? writePicture(options, scan, picture, err) : kExitOk;
    const int status = exitStatus(totals, pageWritten);
    if (pictureStatus == kExitToolFailed || status == kExitToolFailed) return kExitToolFailed;
    return pictureStatus != kExitOk ? pictureStatus : status;
}

}  // namespace zyrcam::logread
