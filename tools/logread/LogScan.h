// Reads one input from end to end: finds the library's lines, recognises their messages, pairs
// them into events, describes each event (and rechecks it when asked) and hands it on.
#ifndef ZYRCAM_LOGREAD_LOG_SCAN_H
#define ZYRCAM_LOGREAD_LOG_SCAN_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "EventFilter.h"

namespace zyrcam::logread {

// The tag of every line of the library.
inline constexpr std::string_view kLibraryTag = "zyrcam-croputils";

struct ScanOptions {
    bool recheck = false;
    EventFilter filter;                 // events it excludes are not handed on
    std::size_t bufferBytes = 1 << 20;  // the line reader's buffer: the longest line kept whole
    // Called now and then with the bytes read so far and the input's size (0 when unknown).
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

// Where an input that was read only in part ended: a cut gzip member or zip entry, a read error,
// or a last line without its line end.
struct InputEnd {
    std::uint64_t byte = 0;     // bytes of text read (decompressed) before the end
    std::string reason;         // why it ended there
    std::uint64_t cutLine = 0;  // the line the end cuts, or 0
};

struct InputReport {
    std::string name;
    std::string entry;              // the zip entry read
    std::string compression;        // "", "gzip", "zip"
    std::string error;              // why the input could not be read (to the end), or empty
    std::optional<InputEnd> ended;  // set when the input was read in part (error says where)
    std::uint64_t lines = 0;
    std::uint64_t libraryLines = 0;
    std::uint64_t events = 0;
    std::uint64_t otherTaggedLines = 0;  // the library's tag, but no message of the library
    // Lines with a message of the library but no tag, pid or tid (the raw format).
    std::uint64_t unattributedLines = 0;
    std::map<std::string, std::uint64_t> formats;  // library lines per format
    // Library lines that made no row: the format has no thread id and another thread's line
    // could have been their partner; the format of the first of them.
    std::uint64_t notAttributableLines = 0;
    std::string notAttributableFormat;
    // logd's "chatty" lines, and the lines they say the device did not keep.
    std::uint64_t chattyLines = 0;
    std::uint64_t droppedLines = 0;
    // Bugreport sections read ("SYSTEM LOG", "EVENT LOG", "LAST LOGCAT", ...), in order.
    std::vector<std::string> sections;
    // Lines with the library's tag or messages inside a section that are not of the format its
    // header names (a spliced or garbled capture): not read.
    std::uint64_t outOfFormatLines = 0;
    // The persisted logd history of a zip bugreport read after its main entry (oldest first), and
    // its lines of the library (or logd's chatty lines) that the main entry holds too, by their
    // full text: counted once, in the main entry.
    std::vector<std::string> history;
    std::uint64_t repeatedLines = 0;
    unsigned boots = 1;  // times that went back start a new boot
};

// What a person must know about an input beside its rows, one line each (without the input's
// name): lines that could not be attributed, lines the device did not keep.
std::vector<std::string> inputNotes(const InputReport& report);

using EventSink = std::function<void(CorrectionEvent&&)>;

// Never throws for a bad input: the report's error says what went wrong, and the events up to
// that point have been handed on.
InputReport scanInput(const std::string& path, const ScanOptions& options, const EventSink& sink);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOG_SCAN_H
