// Where a log comes from: a plain file or standard input, a gzip file, or the main text entry of
// a zip bugreport. Each is read in pieces, decompressed on the fly: nothing is unpacked to disk and
// memory stays the same whatever the size of the input.
#ifndef ZYRCAM_LOGREAD_INPUT_SOURCE_H
#define ZYRCAM_LOGREAD_INPUT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zyrcam::logread {

// An input that cannot be read: one line naming the input and what was expected.
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`; 0 at the end. Throws InputError.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Bytes taken from the file so far (compressed bytes for a compressed input), for progress.
    virtual std::uint64_t consumed() const = 0;
};

struct OpenedInput {
    std::unique_ptr<ByteSource> source;
    std::string name;          // the path as given, "-" for standard input
    std::string entry;         // the zip entry read, or empty
    std::string compression;   // "", "gzip" or "zip"
    std::uint64_t totalBytes;  // size of the file, 0 when unknown (a pipe)
};

// Checks, without opening it, that `path` exists, is not a folder and may be read, with the message
// openInput would give; "-" passes. Nothing is read: a stream (a FIFO, /dev/fd/N) keeps its bytes
// for openInput. Throws InputError.
void checkInput(const std::string& path);

// Opens `path` ("-" is standard input) once and recognises gzip and zip by their first bytes,
// which are then read again from memory: nothing of a stream is lost. A FIFO is read once a writer
// opens it (the open waits for it). A zip, only from a regular file, is read at its main bugreport
// entry: the one main_entry.txt names, else the largest bugreport-*.txt. A zip cut short (no
// central directory) is read through its local headers, up to where the main entry's data stops;
// its source then ends with an InputError that says so. Throws InputError.
OpenedInput openInput(const std::string& path);

// The names of the entries of the zip archive at `path` that start with `prefix`, in the archive's
// order; none when it is no zip archive or the build reads none. Throws InputError only for a zip
// archive that cannot be read.
std::vector<std::string> zipEntryNames(const std::string& path, const std::string& prefix);

// The entry `entry` of the zip archive at `path`, read as openInput reads the main one. Throws
// InputError.
OpenedInput openZipEntry(const std::string& path, const std::string& entry);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_INPUT_SOURCE_H
