// croputil log's inputs and outputs where the system is unlucky or hostile: streams (pipes,
// /dev/fd/N, FIFOs) read once from their start, temporary files that cannot be had, page files
// that cannot be written, FIFOs with no reader. Each case runs in a child process with an alarm,
// so that a hang fails the test instead of holding it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Croputil.h"
#include "LibraryLogText.h"
#include "LogCommand.h"
#include "LogInputsSupport.h"

// The sanitizers' runtimes need file descriptors and address space of their own (UBSan's vptr
// check opens a pipe to probe memory): the tests that take them away skip under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZYRCAM_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
        __has_feature(undefined_behavior_sanitizer)
#define ZYRCAM_UNDER_SANITIZER 1
#endif
#endif

namespace zyrcam::test {
namespace {

TEST(LogInputs, StreamsAreReadOnceFromTheirStart) {
    const std::string text = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    const std::string gzipped = gzipOf(text);
    struct Case {
        const char* name;
        std::string bytes;
        bool fifo;  // else a pipe named /dev/fd/N
    };
    const Case cases[] = {
            {"text through /dev/fd/N", text, false},
            {"gzip through /dev/fd/N", gzipped, false},
            {"text through a FIFO", text, true},
            {"gzip through a FIFO", gzipped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = runLogOnStream(c.bytes, c.fifo, {"--json"});
        ASSERT_EQ(result.status, 0) << result.describe();
        EXPECT_NE(result.out.find("\"summary\":{\"events\":11,"), std::string::npos) << result.out;
    }
}

// With more inputs than one, each input's rows wait in a spool (memory, then a temporary file)
// until the inputs before it are written. Where no file can be had, the input is named and the
// status says the output is not whole.
TEST(LogInputs, ATemporaryFileThatCannotBeHadIsNamed) {
#ifdef ZYRCAM_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors that this test takes away";
#endif
    std::vector<std::string> inputs;
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(temporaryPath("spool-" + std::to_string(i) + ".txt"));
        writeFile(inputs.back(), formatEntries(everyMessageKind(1, 2 + i), {"threadtime"}));
    }
    struct Case {
        const char* name;
        int freeDescriptors;
        int status;
        const char* message;
    };
    const Case cases[] = {
            {"no descriptor left for the input", 0, 2, "cannot open: Too many open files"},
            {"none left for the spool", 1, 4,
             "row(s) read but left out: no temporary file to keep them in (Too many open files)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = runInChild([&](std::ostream& out, std::ostream& err) {
            logread::LogOptions options;
            options.inputs = inputs;
            options.jobs = 1;
            options.spoolMemoryBytes = 0;
            limitOpenFiles(c.freeDescriptors);
            return logread::runLog(options, out, err);
        });
        EXPECT_EQ(result.status, c.status) << result.describe();
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.describe();
    }
}

TEST(LogInputs, ThePagesFileIsOpenedFirstAndItsFailuresHaveTheirReason) {
    const std::string capture = temporaryPath("page-capture.txt");
    writeFile(capture, formatEntries(everyMessageKind(1, 2), {"threadtime"}));
    const std::string fifo = temporaryPath("page.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = temporaryPath("page-folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string page = temporaryPath("page.html");
    struct Case {
        std::string path;
        int status;
        std::string message;  // on standard error
        bool tableWritten;
    };
    const Case cases[] = {
            {"", 2, "croputil log: --html '': expected the name of the page's file\n", false},
            {"/nonexistent-folder/page.html", 2,
             "croputil log: --html '/nonexistent-folder/page.html': cannot write the file: No such "
             "file or directory\n",
             false},
            {folder, 2,
             "croputil log: --html '" + folder + "': cannot write the file: Is a directory\n",
             false},
            {fifo, 2,
             "croputil log: --html '" + fifo +
                     "': cannot write the file: a FIFO that no one reads (writing it would wait "
                     "for "
                     "a reader)\n",
             false},
            {"/dev/full", 4,
             "croputil log: --html '/dev/full': cannot write the file: No space left on device\n",
             true},
            {"/dev/null", 0, "", true},
            {page, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ChildResult result = runInChild([&](std::ostream& out, std::ostream& err) {
            return croputil::runCroputil({"log", "--html", c.path, capture}, out, err);
        });
        EXPECT_EQ(result.status, c.status) << result.describe();
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out.find("Summary: 11 corrections") != std::string::npos, c.tableWritten)
                << result.out;
    }
    std::ifstream written(page);
    const std::string html((std::istreambuf_iterator<char>(written)), {});
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
}

TEST(LogInputs, ThePictureFileOfARequestIsRefusedWhereItWouldWait) {
    const std::string fifo = temporaryPath("picture.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> request{"out-of-bound", "--crop",    "{-4,0-100x50}",
                                           "--max",        "1920x1080", "--svg"};
    struct Case {
        std::string path;
        int status;
        std::string message;
    };
    const Case cases[] = {
            {fifo, 2,
             "croputil: --svg '" + fifo +
                     "': cannot write the file: a FIFO that no one reads (writing it would wait "
                     "for "
                     "a reader)\n"},
            {"/dev/full", 4,
             "croputil: --svg '/dev/full': cannot write the file: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> args = request;
        args.push_back(c.path);
        const ChildResult result = runInChild([&](std::ostream& out, std::ostream& err) {
            return croputil::runCroputil(args, out, err);
        });
        EXPECT_EQ(result.status, c.status) << result.describe();
        EXPECT_EQ(result.err, c.message);
    }
}

// The page keeps at most LogOptions::pageBytes of rows and pictures, whatever the inputs; the
// rest are counted on the page.
TEST(LogInputs, ThePageKeepsABoundedPartOfTheRows) {
    std::vector<std::string> inputs;
    for (int i = 0; i < 3; ++i) {
        inputs.push_back(temporaryPath("budget-" + std::to_string(i) + ".txt"));
        writeFile(inputs.back(), formatEntries(everyMessageKind(1, 2 + i), {"threadtime"}));
    }
    const std::string page = temporaryPath("budget.html");
    logread::LogOptions options;
    options.inputs = inputs;
    options.html = page;
    options.pageBytes = 1;
    options.jobs = 1;  // with more, each worker may add one event past the budget
    std::ostringstream out, err;
    EXPECT_EQ(logread::runLog(options, out, err), 0) << err.str();
    std::ifstream written(page);
    const std::string html((std::istreambuf_iterator<char>(written)), {});
    EXPECT_NE(html.find(">and 32 more rows left out of this page"), std::string::npos) << html;
}

// What zcat recovers from cut gzip data (or, with -MAX_WBITS, from cut raw deflate data): the
// text up to where the data stops.
std::string gunzipPrefix(const std::string& compressed, int windowBits = 16 + MAX_WBITS) {
    z_stream stream{};
    inflateInit2(&stream, windowBits);
    std::string text;
    char buffer[4096];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    for (int status = Z_OK; status == Z_OK;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_out == sizeof buffer) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    return text;
}

std::string littleEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// A zip as libzip writes it (sizes in the local headers), as bytes.
std::string libzipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = temporaryPath("whole.zip");
    std::remove(path.c_str());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, text] : entries) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The local headers and deflated data of a zip as a streaming writer makes it: flag bit 3, no
// sizes in the headers, each entry's sizes in a data descriptor after its data. No central
// directory: the writer was stopped before it.
std::string streamedArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    for (const auto& [name, text] : entries) {
        const std::string data = deflatedOf(text, -MAX_WBITS);
        out += littleEndian(0x04034b50, 4) + littleEndian(20, 2) + littleEndian(0x8, 2) +
               littleEndian(8, 2) + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(0, 4) +
               littleEndian(0, 4) + littleEndian(static_cast<std::uint32_t>(name.size()), 2) +
               littleEndian(0, 2) + name + data;
        const auto crc = static_cast<std::uint32_t>(crc32(
                0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        out += littleEndian(0x08074b50, 4) + littleEndian(crc, 4) +
               littleEndian(static_cast<std::uint32_t>(data.size()), 4) +
               littleEndian(static_cast<std::uint32_t>(text.size()), 4);
    }
    return out;
}

// Where the deflated data of `entry` starts and ends in `archive`, from its local header (or,
// when the header has no sizes, from `compressed`).
std::pair<std::size_t, std::size_t> entryData(const std::string& archive, const std::string& entry,
                                              std::size_t compressed) {
    std::size_t name = archive.find(entry);
    while (name < 30 || archive.compare(name - 30, 4, "PK\x03\x04", 4) != 0) {
        name = archive.find(entry, name + 1);
    }
    const auto extra = static_cast<std::size_t>(static_cast<unsigned char>(archive[name - 2])) |
                       static_cast<std::size_t>(static_cast<unsigned char>(archive[name - 1])) << 8;
    std::size_t size = 0;
    for (int i = 3; i >= 0; --i) {
        size = size << 8 | static_cast<unsigned char>(archive[name - 30 + 18 + i]);
    }
    const std::size_t data = name + entry.size() + extra;
    return {data, data + (size != 0 ? size : compressed)};
}

std::uint64_t lineCountOf(const std::string& text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// An input cut anywhere: every complete line before the cut is read, the report says where the
// input ended and which line is cut, and the status (6) is neither "nothing found" nor
// "unreadable".
TEST(LogInputs, CutInputsAreReadUpToTheCut) {
    // Other processes' lines around the library's, so that cuts fall in both.
    std::string text;
    const std::string capture = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    for (int i = 0; i < 40; ++i) {
        text += "11-14 22:13:20.000  1000  1001 I ActivityManager: filler line " +
                std::to_string(i) + "\n";
        text += capture;
    }
    const std::string compressed = gzipOf(text);
    struct Case {
        std::string name, bytes, readable;  // the file; the text a reader can get from it
        std::string reason;                 // why the input ended
    };
    std::vector<Case> cases;
    for (const std::size_t cut : {text.size() / 3, text.size() / 2 + 7, text.size() - 5}) {
        cases.push_back({"text cut at " + std::to_string(cut), text.substr(0, cut),
                         text.substr(0, cut), "the last line has no line end"});
    }
    for (const std::size_t cut :
         {compressed.size() / 5, compressed.size() / 2 + 3, compressed.size() - 9}) {
        const std::string bytes = compressed.substr(0, cut);
        cases.push_back({"gzip cut at " + std::to_string(cut), bytes, gunzipPrefix(bytes),
                         "the gzip data ends in the middle of a member (a truncated download?)"});
    }
    // Zip bugreports cut short: libzip finds no central directory, the entries are found by their
    // local headers. main_entry.txt names the entry, though a larger bugreport-*.txt comes first;
    // a streaming writer's entries (sizes after the data) are inflated to their ends.
    const std::string main = "bugreport-device-2023-11-14.txt";
    const std::vector<std::pair<std::string, std::string>> entries = {
            {"version.txt", "2.0"},
            {"bugreport-larger.txt", text + text},
            {"main_entry.txt", main + "\n"},
            {main, text}};
    const std::string inside = "the zip archive is cut inside the data of " + main +
                               " (no central directory: a truncated download?)";
    const std::string after = "the zip archive is cut after " + main +
                              " (no central directory: a truncated download?)";
    for (const std::string& archive : {libzipArchive(entries), streamedArchive(entries)}) {
        const auto [data, end] = entryData(archive, main, deflatedOf(text, -MAX_WBITS).size());
        for (const std::size_t cut : {data + (end - data) / 3, data + (end - data) / 2, end - 2}) {
            cases.push_back(
                    {"zip cut at " + std::to_string(cut) + " of " + std::to_string(archive.size()),
                     archive.substr(0, cut),
                     gunzipPrefix(archive.substr(data, cut - data), -MAX_WBITS), inside});
        }
        // In what follows the data: a descriptor or the central directory.
        cases.push_back({"zip cut after its main entry at " + std::to_string(end + 3),
                         archive.substr(0, end + 3), text, after});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.readable.empty());
        // A gzip cut in its trailer gives the whole text: the input ends, but no line is cut.
        const bool lineCut = c.readable.back() != '\n';
        const std::string path = temporaryPath("cut-input");
        writeFile(path, c.bytes);
        const ScanResult cut = scanFile(path);
        const ScanResult expected = scanText(c.readable);
        EXPECT_EQ(cut.lines(), expected.lines());
        EXPECT_GT(cut.events.size(), 0u);
        ASSERT_TRUE(cut.report.ended.has_value());
        EXPECT_EQ(cut.report.ended->byte, c.readable.size());
        EXPECT_EQ(cut.report.lines, lineCountOf(c.readable));
        EXPECT_EQ(cut.report.ended->cutLine, lineCut ? cut.report.lines : 0);
        EXPECT_EQ(
                cut.report.error,
                path + ": input ended at byte " + std::to_string(c.readable.size()) + ": " +
                        c.reason +
                        (lineCut ? "; line " + std::to_string(cut.report.lines) + " is cut" : ""));

        logread::LogOptions options;
        options.inputs = {path};
        options.json = true;
        std::ostringstream out, err;
        EXPECT_EQ(logread::runLog(options, out, err), 6) << err.str();
        EXPECT_EQ(err.str(), "croputil log: " + cut.report.error + "\n");
        const nlohmann::json json = nlohmann::json::parse(out.str());
        EXPECT_EQ(json["status"], "cut-input");
        EXPECT_EQ(json["inputs"][0]["lines"], cut.report.lines);
        EXPECT_EQ(json["inputs"][0]["ended"]["cutLine"],
                  lineCut ? nlohmann::json(cut.report.lines) : nlohmann::json(nullptr));
    }

    // Cut before any text: not read at all, which is status 2.
    const std::string header = temporaryPath("cut-header.gz");
    writeFile(header, compressed.substr(0, 12));
    logread::LogOptions options;
    options.inputs = {header};
    std::ostringstream out, err;
    EXPECT_EQ(logread::runLog(options, out, err), 2) << err.str();
}

// The address space in use now, in bytes.
std::uint64_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// runLog over `inputs` in a child whose address space may grow by `headroom` bytes past what it
// holds (RLIMIT_AS). The rows themselves grow with the input: they are counted, not kept; out is
// the number of bytes written, a newline, and the first 64 KiB of them.
ChildResult readUnderLimit(const std::vector<std::string>& inputs, bool html,
                           std::uint64_t headroom) {
    return runInChild(
            [&](std::ostream& out, std::ostream& err) {
                const std::uint64_t limit = addressSpaceInUse() + headroom;
                const rlimit value{limit, limit};
                ::setrlimit(RLIMIT_AS, &value);
                logread::LogOptions options;
                options.inputs = inputs;
                if (html) options.html = "/dev/null";
                options.jobs = 1;
                struct Counting : std::streambuf {
                    std::uint64_t bytes = 0;
                    std::string head;
                    int overflow(int c) override {
                        const char one = static_cast<char>(c);
                        xsputn(&one, 1);
                        return c;
                    }
                    std::streamsize xsputn(const char* text, std::streamsize n) override {
                        const std::size_t size = static_cast<std::size_t>(n);
                        if (head.size() < (64u << 10)) {
                            head.append(text, std::min(size, (64u << 10) - head.size()));
                        }
                        bytes += size;
                        return n;
                    }
                } counting;
                std::ostream discarded(&counting);
                try {
                    const int status = logread::runLog(options, discarded, err);
                    out << counting.bytes << "\n" << counting.head;
                    return status;
                } catch (const std::bad_alloc&) {
                    err << "out of memory";
                    return 99;
                }
            },
            60);
}

// A threadtime line of the library's tag.
std::string libraryLine(std::int64_t pid, std::int64_t tid, char priority,
                        const std::string& message) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "12-24 10:00:00.000 %5lld %5lld %c ",
                  static_cast<long long>(pid), static_cast<long long>(tid), priority);
    return prefix + std::string(logread::kLibraryTag) + ": " + message + "\n";
}

// The reader under a small memory limit (RLIMIT_AS in a child, past what the process holds; a
// worker thread's stack and malloc arena take some 72 MiB of it) over inputs made to grow what
// runLog keeps:
// - --html over 20,000 small captures, each with rows and pictures of its own (some 300 MB of
//   them before the page had a budget): the page keeps its 16 MiB and counts the rest, pictures
//   already shown by an earlier input are let go, and so is each input's summary once merged;
// - one "please check" line whose partner never comes, then fatal requests with callers of
//   nearly 1 MiB: every event behind the waiting one stayed, each with three copies of its line
//   (about 3 MiB an event); now each text is cut to 4 KiB and the window holds 8 MiB at most;
// - --html over such callers, each alone: the summary kept 50 whole fatal messages and the page
//   pictures that drew them;
// - 600,000 "please check" lines, each in a thread of its own: a thread's state leaves with its
//   event.
TEST(LogInputs, ManyInputsAreReadInBoundedMemory) {
#ifdef ZYRCAM_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    // Under a user-mode emulator (the cross builds' tests) the address-space limit is the
    // emulator's, not the reader's, and 20,000 inputs take minutes.
    if (std::getenv("ZYRCAM_TEST_NO_FORK") != nullptr) {
        GTEST_SKIP() << "under an emulator the address-space limit would be the emulator's";
    }
    const std::string folder = temporaryPath("many-inputs");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string capture = formatEntries(everyMessageKind(1, 2), {"threadtime"});
    for (int i = 0; i < 20000; ++i)
        writeFile(folder + "/" + std::to_string(100000 + i) + ".txt", capture);

    const std::string check =
            "[refineOutOfBound] out of Bound, please check crop region {1916,1050-66x50}";
    const std::string caller((1u << 20) - 200, 'c');
    std::string fatals = libraryLine(100, 100, 'W', check);
    std::string callers;
    for (int i = 0; i < 160; ++i) {
        fatals += libraryLine(200, 201 + i, 'F',
                              "[refineCropFromP1MinSize] [" + caller + "] MinSize cannot use 0");
        callers += libraryLine(300, 300 + i, 'F',
                               "[refineCropFromP1MinSize] [" + caller + std::to_string(i) +
                                       "] out of Bound, please check crop region {-2,0-10x10}");
    }
    std::string threads;
    for (int i = 0; i < 600000; ++i) threads += libraryLine(1 + i / 30000, 1 + i, 'W', check);
    const std::string fatalPath = temporaryPath("fatals.txt");
    const std::string callerPath = temporaryPath("callers.txt");
    const std::string threadPath = temporaryPath("threads.txt");
    writeFile(fatalPath, fatals);
    writeFile(callerPath, callers);
    writeFile(threadPath, threads);
    fatals = callers = threads = {};

    struct Case {
        const char* name;
        std::string input;
        bool html;
        std::uint64_t headroom;
        std::uint64_t rowBytes;  // written at least
        bool textsCut;           // a row says how much of a text it left out
    };
    const Case cases[] = {
            {"20,000 inputs, --html", folder, true, 256ull << 20, 20000u * 11 * 80, false},
            {"1 MiB fatals behind a waiting line", fatalPath, false, 48ull << 20, 160u * 4096,
             true},
            {"1 MiB callers, --html", callerPath, true, 48ull << 20, 160u * 4096, true},
            {"600,000 threads", threadPath, false, 48ull << 20, 600000u * 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = readUnderLimit({c.input}, c.html, c.headroom);
        EXPECT_EQ(result.status, 0) << result.describe();
        EXPECT_GT(std::stoull("0" + result.out), c.rowBytes) << "every row was written";
        if (c.textsCut) {
            EXPECT_NE(result.out.find(" more bytes"), std::string::npos) << "cut texts say so";
        }
    }
}

}  // namespace
}  // namespace zyrcam::test
