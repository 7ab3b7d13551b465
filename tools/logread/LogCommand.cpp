#include "LogCommand.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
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

namespace zyrcam::logread {

namespace {

using croputil::kExitCheckFailed;
using croputil::kExitOk;
using croputil::kExitUsage;

// Output of one input kept in an unnamed temporary file while other inputs are written: memory
// stays bounded however many events an input has.
class Spool {
public:
    Spool() : mFile(std::tmpfile()) {}
    ~Spool() {
        if (mFile != nullptr) std::fclose(mFile);
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool ok() const { return mFile != nullptr; }
    void write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), mFile); }

    template <typename Line>
    void forEachLine(Line&& line) {
        std::rewind(mFile);
        std::string text;
        int c;
        while ((c = std::fgetc(mFile)) != EOF) {
            if (c == '\n') {
                line(text);
                text.clear();
            } else {
                text.push_back(static_cast<char>(c));
            }
        }
        if (!text.empty()) line(text);
    }

private:
    std::FILE* mFile;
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
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
                if (it->is_regular_file(error)) found.push_back(it->path().string());
            }
            if (error) {
                err << "croputil log: " << argument << ": cannot list the folder: "
                    << error.message() << "\n";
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
    bool done = false;
};

}  // namespace

int runLog(const LogOptions& options, std::ostream& out, std::ostream& err) {
    bool unreadable = false;
    const std::vector<std::string> inputs = expandInputs(options.inputs, err, unreadable);
    // An input that cannot be opened is a bad argument: nothing is written on standard output.
    for (const std::string& input : inputs) {
        if (input == "-") continue;
        try {
            openInput(input);
        } catch (const InputError& error) {
            err << "croputil log: " << error.what() << "\n";
            unreadable = true;
        }
    }
    if (unreadable) return kExitUsage;
    const bool several = inputs.size() > 1;
    std::vector<InputRun> runs(inputs.size());
    ProgressLine progress(options.progress, err);
    std::optional<SilencedLibraryLog> silenced;
    if (options.recheck) silenced.emplace();

    EventTableWriter table(out);
    EventJsonWriter json(out);
    if (options.json) json.begin();

    auto scan = [&](std::size_t index, const EventSink& sink) {
        ScanOptions scanOptions;
        scanOptions.recheck = options.recheck;
        if (!several && options.progress) {
            scanOptions.progress = [&](std::uint64_t done, std::uint64_t total) {
                progress.show(inputs[index] + ": " + megabytes(done) +
                              (total > 0 ? " of " + megabytes(total) : std::string()));
            };
        }
        InputRun& run = runs[index];
        if (!options.html.empty()) run.html = std::make_unique<EventHtmlCollector>();
        run.report = scanInput(inputs[index], scanOptions, [&](CorrectionEvent&& event) {
            run.summary.add(event);
            if (run.html) run.html->add(event);
            sink(std::move(event));
        });
    };

    if (!several) {
        scan(0, [&](CorrectionEvent&& event) {
            if (options.json) {
                json.event(event);
            } else {
                table.event(event);
            }
        });
        runs[0].done = true;
    } else {
        // Inputs are read on all cores; their outputs are written in the order of the inputs, each
        // as soon as it and those before it are done.
        std::mutex mutex;
        std::condition_variable finished;
        std::atomic<std::size_t> nextInput{0};
        std::size_t doneCount = 0;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers =
                std::min<std::size_t>(inputs.size(), options.jobs > 0 ? options.jobs : cores);
        std::vector<std::thread> pool;
        for (std::size_t w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (std::size_t i = nextInput++; i < inputs.size(); i = nextInput++) {
                    runs[i].spool = std::make_unique<Spool>();
                    Spool& spool = *runs[i].spool;
                    std::ostringstream rows;
                    EventTableWriter spoolTable(rows);
                    scan(i, [&](CorrectionEvent&& event) {
                        if (!spool.ok()) return;
                        if (options.json) {
                            spool.write(jsonLine(eventJson(event)) + "\n");
                        } else {
                            spoolTable.event(event);
                            spool.write(rows.str());
                            rows.str({});
                        }
                    });
                    std::lock_guard<std::mutex> lock(mutex);
                    runs[i].done = true;
                    ++doneCount;
                    progress.show(std::to_string(doneCount) + " of " + std::to_string(inputs.size()) +
                                  " inputs read");
                    finished.notify_all();
                }
            });
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                finished.wait(lock, [&] { return runs[i].done; });
            }
            InputRun& run = runs[i];
            if (!run.spool->ok()) {
                run.report.error = inputs[i] + ": no room for a temporary file for its rows";
            }
            if (options.json) {
                run.spool->forEachLine([&](const std::string& line) { json.eventText(line); });
            } else {
                table.beginInput(inputs[i]);
                run.spool->forEachLine([&](const std::string& line) { out << line << "\n"; });
            }
            run.spool.reset();
        }
        for (std::thread& worker : pool) worker.join();
    }
    progress.clear();

    LogSummary summary;
    std::vector<InputReport> reports;
    for (InputRun& run : runs) {
        summary.merge(run.summary);
        reports.push_back(run.report);
        if (!run.report.error.empty()) {
            err << "croputil log: " << run.report.error << "\n";
            unreadable = true;
        }
        if (run.report.unattributedLines > 0) {
            err << "croputil log: " << run.report.name << ": " << run.report.unattributedLines
                << " line(s) hold the library's messages without tag, pid or tid (raw format): "
                   "they cannot be attributed; capture with logcat -v threadtime\n";
        }
    }
    const bool disagreements = summary.disagrees > 0;
    if (options.json) {
        json.end(reports, summary, options.recheck,
                 unreadable ? "unreadable-input" : disagreements ? "disagreements" : "ok");
    } else {
        out << summaryText(summary, reports, options.recheck);
    }
    if (!options.html.empty()) {
        std::vector<const EventHtmlCollector*> collectors;
        for (const InputRun& run : runs) collectors.push_back(run.html.get());
        std::ofstream page(options.html, std::ios::binary | std::ios::trunc);
        page << htmlPage(collectors, summary, reports, options.recheck);
        page.close();
        if (!page) {
            err << "croputil log: --html '" << options.html << "': cannot write the file\n";
            return kExitUsage;
        }
    }
    if (unreadable) return kExitUsage;
    return disagreements ? kExitCheckFailed : kExitOk;
}

}  // namespace zyrcam::logread
