// croputil log on a generated capture, beside grep -F on the same file in the same run: the
// throughput of each (and of unzip -p | grep -F against the log reader on a zip of it) and the
// log reader's peak resident memory.
//
//   logread_bench [--size MB] [--smoke]
//
// The capture (default 1024 MB) is threadtime text as liblog's formatter prints it; one line in a
// thousand is the library's, the others are other processes' lines. It is written to a temporary
// folder and removed afterwards. --smoke uses 4 MB, so that CI keeps the benchmark running; its
// figures mean nothing. Goals: at least 0.6 of grep -F's throughput, peak RSS under 64 MB.
#include <croputils/CropUtils.h>
#include <log/logprint.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zyrcam/logstate/ScopedLoggerState.h>
#include <zyrcam/ulog/ULogger.h>

#include <android/log.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LogCommand.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> gLibraryMessages;

void recordMessage(const struct __android_logger_data* data, const char* message) {
    gLibraryMessages.push_back(message);
    (void)data;
}

// The library's own messages, from real calls.
std::vector<std::string> libraryMessages() {
    using namespace NSCam::Feature::CropUtils;
    using NSCam::Utils::ULog::ULogger;
    const zyrcam::logstate::ScopedLoggerState settings(ULogger::kModeAndroidLog, 5, 0x01001000);
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(recordMessage);
    for (int i = 0; i < 20; ++i) {
        NSCam::MRect outside{-10 - i, 20, 100 + i, 50};
        refineOutOfBound(0, 0, NSCam::MSize{1920, 1080}, outside);
        NSCam::MRect large{0, 0, 4000 + 10 * i, 3000};
        refineCropFromSensorMaxSize(0, i % 4, NSCam::MSize{1920, 1080}, large);
    }
    __android_log_set_logger(__android_log_stderr_logger);
    return gLibraryMessages;
}

std::string formatLine(AndroidLogFormat* format, int priority, const char* tag,
                       const std::string& message, long long ms, int pid, int tid) {
    AndroidLogEntry entry{};
    entry.tv_sec = static_cast<time_t>(1700000000 + ms / 1000);
    entry.tv_nsec = (ms % 1000) * 1000000;
    entry.priority = static_cast<android_LogPriority>(priority);
    entry.pid = pid;
    entry.tid = tid;
    entry.tag = tag;
    entry.tagLen = std::strlen(tag);
    entry.message = message.c_str();
    entry.messageLen = message.size();
    char buffer[1024];
    std::size_t length = 0;
    char* line = android_log_formatLogLine(format, buffer, sizeof buffer, &entry, &length);
    std::string text(line, length);
    if (line != buffer) std::free(line);
    return text;
}

std::uint64_t writeCapture(const std::string& path, std::uint64_t bytes) {
    const std::vector<std::string> library = libraryMessages();
    const char* tags[] = {"ActivityManager", "CameraService", "SurfaceFlinger", "chatty", "WifiHAL"};
    AndroidLogFormat* format = android_log_format_new();
    android_log_setPrintFormat(format, FORMAT_THREADTIME);
    // A pool of other processes' lines, written over and over.
    std::vector<std::string> pool;
    for (int i = 0; i < 999; ++i) {
        pool.push_back(formatLine(format, 4, tags[i % 5],
                                  "event " + std::to_string(i) + " state=" + std::to_string(i * 7919 % 1000) +
                                          " took " + std::to_string(i % 97) + "ms in the usual place",
                                  i, 1000 + i % 50, 1000 + i % 300));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::uint64_t written = 0, lines = 0;
    std::size_t next = 0;
    while (written < bytes) {
        for (const std::string& line : pool) {
            file << line;
            written += line.size();
        }
        const std::string& message = library[next++ % library.size()];
        const std::string line = formatLine(format, 5, "zyrcam-croputils", message,
                                            static_cast<long long>(lines), 4321, 4400);
        file << line;
        written += line.size();
        lines += 1000;
    }
    android_log_format_free(format);
    return written;
}

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    int status = 0;
};

// Runs `work` in a child process: its wall time and peak resident memory.
Run inChild(const std::function<int()>& work) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Run shell(const std::string& command) {
    return inChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });
}

Run logRead(const std::string& path, bool filtered = false) {
    return inChild([&] {
        std::ofstream discard("/dev/null");
        zyrcam::logread::LogOptions options;
        options.inputs = {path};
        if (filtered) {
            // What a tuning engineer narrows to: one operation of one sensor, from a time on.
            options.filter.operations = {"fit-max", "out-of-bound"};
            options.filter.sensor = 1;
            options.filter.since = "01-01 00:00:00.000";
        }
        return zyrcam::logread::runLog(options, discard, discard);
    });
}

bool zipFile(const std::string& text, const std::string& zipPath) {
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    zip_source_t* source = zip_source_file(archive, text.c_str(), 0, -1);
    const bool added = source != nullptr &&
                       zip_file_add(archive, "bugreport-bench.txt", source, ZIP_FL_OVERWRITE) >= 0;
    return zip_close(archive) == 0 && added;
}

void report(const char* name, const Run& run, double megabytes) {
    std::printf("%-34s %8.2f s %9.1f MB/s  peak RSS %7.1f MB  status %d\n", name, run.seconds,
                megabytes / run.seconds, static_cast<double>(run.peakKilobytes) / 1024.0, run.status);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t megabytes = 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke") {
            megabytes = 4;
        } else if (arg == "--size" && i + 1 < argc) {
            megabytes = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "logread_bench: unknown argument '%s': expected --size MB or --smoke\n",
                         arg.c_str());
            return 2;
        }
    }
    char folderPattern[] = "/tmp/logread-bench-XXXXXX";
    if (mkdtemp(folderPattern) == nullptr) return 1;
    const std::string folder = folderPattern;
    const std::string text = folder + "/capture.txt";
    const std::string zip = folder + "/bugreport.zip";
    const std::uint64_t bytes = writeCapture(text, megabytes << 20);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("capture: %.1f MB of threadtime text, 0.1%% of its lines from the library\n", mb);

    // Into a file: with its output on /dev/null, grep would stop at the first match.
    const std::string matches = folder + "/grep-matches.txt";
    const Run grep = shell("grep -F zyrcam-croputils '" + text + "' >'" + matches + "'");
    const Run log = logRead(text);
    report("grep -F zyrcam-croputils", grep, mb);
    report("croputil log", log, mb);
    const Run filtered = logRead(text, true);
    report("croputil log --operation --sensor --since", filtered, mb);
    for (const auto& [name, run] : {std::pair{"", &log}, std::pair{" (filtered)", &filtered}}) {
        const double ratio = grep.seconds / run->seconds;
        std::printf("throughput%s: %.2f of grep -F's (goal 0.6: %s); peak RSS %.1f MB (goal < 64: %s)\n",
                    name, ratio, ratio >= 0.6 ? "met" : "missed",
                    static_cast<double>(run->peakKilobytes) / 1024.0,
                    run->peakKilobytes < 64 * 1024 ? "met" : "missed");
    }

    if (zipFile(text, zip)) {
        if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
            report("unzip -p | grep -F", shell("unzip -p '" + zip + "' | grep -F zyrcam-croputils >'" +
                                                       matches + "'"),
                   mb);
        }
        report("croputil log (zip)", logRead(zip), mb);
    }
    std::filesystem::remove_all(folder);
    return log.status == 0 && filtered.status == 0 ? 0 : 1;
}
