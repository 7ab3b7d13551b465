#include "InputSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef ZYRCAM_LOGREAD_GZIP
#include <zlib.h>
#endif
#ifdef ZYRCAM_LOGREAD_ZIP
#include <zip.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace zyrcam::logread {

namespace {

[[maybe_unused]] constexpr std::size_t kCompressedChunk = 256 * 1024;

std::string systemError(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// A file descriptor, with the bytes already read to recognise the format handed out first.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::string name, bool owned)
        : mFd(fd), mName(std::move(name)), mOwned(owned) {}
    ~FileSource() override {
        if (mOwned) ::close(mFd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Reads the first bytes and keeps them for the first read().
    std::string peek(std::size_t size) {
        mPeeked.resize(size);
        std::size_t have = 0;
        while (have < size) {
            const std::size_t n = readFd(mPeeked.data() + have, size - have);
            if (n == 0) break;
            have += n;
        }
        mPeeked.resize(have);
        return mPeeked;
    }

    std::size_t read(char* buffer, std::size_t size) override {
        if (mPeekedAt < mPeeked.size()) {
            const std::size_t n = std::min(size, mPeeked.size() - mPeekedAt);
            std::memcpy(buffer, mPeeked.data() + mPeekedAt, n);
            mPeekedAt += n;
            return n;
        }
        return readFd(buffer, size);
    }

    std::uint64_t consumed() const override { return mConsumed; }

private:
    std::size_t readFd(char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(mFd, buffer, size);
            if (n >= 0) {
                mConsumed += static_cast<std::uint64_t>(n);
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) throw InputError(systemError(mName, "cannot read"));
        }
    }

    int mFd;
    std::string mName;
    bool mOwned;
    std::string mPeeked;
    std::size_t mPeekedAt = 0;
    std::uint64_t mConsumed = 0;
};

#ifdef ZYRCAM_LOGREAD_GZIP
// gzip data over another source; several gzip members one after another read as one stream.
// Where a source's data stopped, for a source whose data may stop with an error after its last
// bytes: those bytes are returned first, and the error is thrown by the next read, once.
class SourceEnd {
public:
    bool reached() const { return mReached; }

    // At the start of a read: the error that the last read kept, thrown now.
    void throwKept() {
        if (mKept.empty()) return;
        const std::string error = std::move(mKept);
        mKept.clear();
        throw InputError(error);
    }

    // The data stopped after `produced` bytes of this read, with `error` when it stopped short:
    // thrown now when the read has no bytes to return, else kept for the next read.
    std::size_t stop(std::size_t produced, const std::string& error = std::string()) {
        mReached = true;
        if (error.empty()) return produced;
        if (produced == 0) throw InputError(error);
        mKept = error;
        return produced;
    }

private:
    std::string mKept;
    bool mReached = false;
};

class GzipSource final : public ByteSource {
public:
    GzipSource(std::unique_ptr<ByteSource> compressed, std::string name)
        : mCompressed(std::move(compressed)), mName(std::move(name)), mInput(kCompressedChunk) {
        std::memset(&mStream, 0, sizeof mStream);
        const int status = inflateInit2(&mStream, 16 + MAX_WBITS);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) {
            throw InputError(mName + ": cannot start the gzip decoder");
        }
    }
    ~GzipSource() override { inflateEnd(&mStream); }
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    // What was decompressed before the data ended or failed is returned first; the error comes
    // with the next read.
    std::size_t read(char* buffer, std::size_t size) override {
        mEnd.throwKept();
        if (mEnd.reached()) return 0;
        mStream.next_out = reinterpret_cast<Bytef*>(buffer);
        mStream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        while (mStream.avail_out > 0) {
            if (mStream.avail_in == 0) {
                const std::size_t n = mCompressed->read(mInput.data(), mInput.size());
                if (n == 0) {
                    if (mMemberOpen) {
                        return mEnd.stop(size - mStream.avail_out,
                                         mName + ": the gzip data ends in the middle of a member "
                                                 "(a truncated download?)");
                    }
                    return mEnd.stop(size - mStream.avail_out);
                }
                mStream.next_in = reinterpret_cast<Bytef*>(mInput.data());
                mStream.avail_in = static_cast<uInt>(n);
            }
            mMemberOpen = true;
            const int status = inflate(&mStream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                mMemberOpen = false;
                inflateReset(&mStream);
            } else if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                return mEnd.stop(size - mStream.avail_out,
                                 mName + ": the gzip data is corrupt (" +
                                         (mStream.msg != nullptr ? mStream.msg : "zlib error") +
                                         ")");
            }
        }
        return size - mStream.avail_out;
    }

    std::uint64_t consumed() const override { return mCompressed->consumed(); }

private:
    std::unique_ptr<ByteSource> mCompressed;
    std::string mName;
    std::vector<char> mInput;
    z_stream mStream;
    bool mMemberOpen = false;
    SourceEnd mEnd;
};
#else
// Built without zlib (the WebAssembly build, whose page unpacks gzip files itself).
[[noreturn]] void refuseGzip(const std::string& path) {
    throw InputError(path +
                     ": this build of croputil reads no gzip files (built without zlib); "
                     "give it the uncompressed text");
}
#endif

#ifdef ZYRCAM_LOGREAD_ZIP
// One entry of a zip archive, decompressed by libzip as it is read.
class ZipEntrySource final : public ByteSource {
public:
    ZipEntrySource(zip_t* archive, zip_file_t* file, std::string name, std::uint64_t compressed,
                   std::uint64_t uncompressed)
        : mArchive(archive),
          mFile(file),
          mName(std::move(name)),
          mCompressed(compressed),
          mUncompressed(uncompressed) {}
    ~ZipEntrySource() override {
        zip_fclose(mFile);
        zip_discard(mArchive);
    }
    ZipEntrySource(const ZipEntrySource&) = delete;
    ZipEntrySource& operator=(const ZipEntrySource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override {
        const zip_int64_t n = zip_fread(mFile, buffer, size);
        if (n < 0) {
            throw InputError(mName + ": cannot read the zip entry (" + zip_file_strerror(mFile) +
                             ")");
        }
        mRead += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }

    // In compressed bytes, in proportion to what was decompressed.
    std::uint64_t consumed() const override {
        if (mUncompressed == 0) return mCompressed;
        return static_cast<std::uint64_t>(static_cast<double>(mRead) /
                                          static_cast<double>(mUncompressed) *
                                          static_cast<double>(mCompressed));
    }

private:
    zip_t* mArchive;
    zip_file_t* mFile;
    std::string mName;
    std::uint64_t mCompressed, mUncompressed, mRead = 0;
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isBugreportText(const std::string& entry) {
    const std::string base = baseName(entry);
    return base.size() > 14 && base.compare(0, 10, "bugreport-") == 0 &&
           base.compare(base.size() - 4, 4, ".txt") == 0;
}

std::string zipErrorText(int error) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    std::string text = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return text;
}

// The name main_entry.txt holds, if the archive has it.
std::string mainEntryName(zip_t* archive) {
    zip_file_t* file = zip_fopen(archive, "main_entry.txt", 0);
    if (file == nullptr) return {};
    char text[512];
    const zip_int64_t n = zip_fread(file, text, sizeof text - 1);
    zip_fclose(file);
    if (n <= 0) return {};
    std::string name(text, static_cast<std::size_t>(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

#ifdef ZYRCAM_LOGREAD_GZIP
// A zip cut short (a download or a dumpstate that was stopped) has no central directory, which
// libzip needs. Its entries are found instead by walking their local headers from the start of the
// file; an entry whose header has no sizes (flag bit 3: they follow its data, in a descriptor) is
// inflated to the end of its deflate stream to find where the next header starts.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDescriptor = 0x08074b50;
constexpr std::size_t kLocalHeaderBytes = 30;

std::uint32_t little(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Up to `size` bytes at `offset`; fewer at the end of the file.
std::size_t readAt(int fd, const std::string& path, std::uint64_t offset, char* buffer,
                   std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t n =
                ::pread(fd, buffer + have, size - have, static_cast<off_t>(offset + have));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw InputError(systemError(path, "cannot read"));
        }
        have += static_cast<std::size_t>(n);
    }
    return have;
}

struct WalkedEntry {
    std::string name;
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedSize = 0;  // what lies in the file when the entry is cut
    std::uint64_t size = 0;            // uncompressed, as far as it is known
    unsigned method = 0;               // 0 stored, 8 deflate
    bool sized = false;                // the header gives the sizes (no data descriptor)
    bool complete = false;             // all of its data is in the file
};

// One entry's data, stored or raw deflate, read from the file in pieces. At the end of the
// entry's data it stops; where the file ends first, it says so after the text decompressed up
// to there. `afterEnd` (when not empty) is reported once the whole entry is read:
// the archive is cut after it.
class WalkedEntrySource final : public ByteSource {
public:
    WalkedEntrySource(int fd, std::string path, WalkedEntry entry, std::uint64_t fileBytes,
                      std::string afterEnd)
        : mFd(fd),
          mPath(std::move(path)),
          mEntry(std::move(entry)),
          mFileBytes(fileBytes),
          mAfterEnd(std::move(afterEnd)),
          mOffset(mEntry.dataOffset),
          mInput(kCompressedChunk) {
        std::memset(&mStream, 0, sizeof mStream);
        if (mEntry.method == 8) {
            const int status = inflateInit2(&mStream, -MAX_WBITS);
            if (status == Z_MEM_ERROR) {
                ::close(mFd);
                throw std::bad_alloc();
            }
            if (status != Z_OK) {
                ::close(mFd);
                throw InputError(mPath + ": cannot start the zip entry's decoder");
            }
        }
    }
    ~WalkedEntrySource() override {
        if (mEntry.method == 8) inflateEnd(&mStream);
        ::close(mFd);
    }
    WalkedEntrySource(const WalkedEntrySource&) = delete;
    WalkedEntrySource& operator=(const WalkedEntrySource&) = delete;

    std::size_t read(char* buffer, std::size_t size) override {
        mEnd.throwKept();
        if (mEnd.reached() || size == 0) return 0;
        std::size_t produced = 0;
        if (mEntry.method == 0) {
            produced = readAt(mFd, mPath, mOffset, buffer,
                              static_cast<std::size_t>(std::min<std::uint64_t>(size, left())));
            mOffset += produced;
            if (left() == 0 || produced == 0) return end(produced);
            return produced;
        }
        mStream.next_out = reinterpret_cast<Bytef*>(buffer);
        mStream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        while (mStream.avail_out > 0) {
            if (mStream.avail_in == 0) {
                const std::size_t n = readAt(
                        mFd, mPath, mOffset, mInput.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(mInput.size(), left())));
                if (n == 0) return end(size - mStream.avail_out);
                mOffset += n;
                mStream.next_in = reinterpret_cast<Bytef*>(mInput.data());
                mStream.avail_in = static_cast<uInt>(n);
            }
            const int status = inflate(&mStream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                mStreamEnded = true;
                return end(size - mStream.avail_out);
            }
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            if (status != Z_OK && status != Z_BUF_ERROR) {
                mCorrupt = std::string("the zip entry ") + mEntry.name + " is corrupt (" +
                           (mStream.msg != nullptr ? mStream.msg : "zlib error") + ")";
                return end(size - mStream.avail_out);
            }
        }
        return size - mStream.avail_out;
    }

    std::uint64_t consumed() const override { return mOffset - mEntry.dataOffset; }

private:
    // Compressed bytes of the entry left in the file.
    std::uint64_t left() const {
        const std::uint64_t stop =
                mEntry.sized ? std::min(mFileBytes, mEntry.dataOffset + mEntry.compressedSize)
                             : mFileBytes;
        return stop > mOffset ? stop - mOffset : 0;
    }

    // The entry's data stopped: the text of this read, then why it stopped with the next.
    std::size_t end(std::size_t produced) {
        const bool whole =
                mCorrupt.empty() &&
                (mEntry.method == 8 ? mStreamEnded
                                    : mOffset == mEntry.dataOffset + mEntry.compressedSize);
        std::string error;
        if (!mCorrupt.empty()) {
            error = mPath + ": " + mCorrupt;
        } else if (!whole) {
            error = mPath + ": the zip archive is cut inside the data of " + mEntry.name +
                    " (no central directory: a truncated download?)";
        } else if (!mAfterEnd.empty()) {
            error = mPath + ": " + mAfterEnd;
        }
        return mEnd.stop(produced, error);
    }

    int mFd;
    std::string mPath;
    WalkedEntry mEntry;
    std::uint64_t mFileBytes;
    std::string mAfterEnd;
    std::uint64_t mOffset;
    std::vector<char> mInput;
    z_stream mStream;
    std::string mCorrupt;
    bool mStreamEnded = false;
    SourceEnd mEnd;
};

// Inflates (and throws away) a deflate stream at `offset`, up to `text` bytes of it into `kept`:
// the compressed and uncompressed sizes, or nullopt when the file ends first or the data is
// corrupt.
std::optional<std::pair<std::uint64_t, std::uint64_t>> inflateThrough(
        int fd, const std::string& path, std::uint64_t offset, std::uint64_t fileBytes,
        std::string* kept, std::size_t keep) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    std::vector<char> input(kCompressedChunk), output(kCompressedChunk);
    std::uint64_t at = offset;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> sizes;
    for (;;) {
        if (stream.avail_in == 0) {
            const std::size_t n =
                    at < fileBytes ? readAt(fd, path, at, input.data(), input.size()) : 0;
            if (n == 0) break;
            at += n;
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(n);
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = output.size() - stream.avail_out;
        if (kept != nullptr && kept->size() < keep) {
            kept->append(output.data(), std::min(produced, keep - kept->size()));
        }
        if (status == Z_STREAM_END) {
            sizes.emplace(stream.total_in, stream.total_out);
            break;
        }
        if (status == Z_MEM_ERROR) {
            inflateEnd(&stream);
            throw std::bad_alloc();
        }
        if (status != Z_OK && status != Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    return sizes;
}

// Hands `visit` the entries whose local headers follow one another from the start of the file,
// up to the first that is cut (included) or the first other record (the central directory, when
// only its end is missing); nothing is kept of them here, so memory does not grow with their
// number. Returns what a whole main_entry.txt holds, or empty.
std::string walkLocalHeaders(int fd, const std::string& path, std::uint64_t fileBytes,
                             const std::function<void(const WalkedEntry&)>& visit) {
    std::string mainEntry;
    std::uint64_t at = 0;
    unsigned char header[kLocalHeaderBytes];
    while (at + kLocalHeaderBytes <= fileBytes) {
        if (readAt(fd, path, at, reinterpret_cast<char*>(header), sizeof header) != sizeof header ||
            little(header, 4) != kLocalHeader) {
            break;
        }
        const unsigned flags = little(header + 6, 2);
        WalkedEntry entry;
        entry.method = little(header + 8, 2);
        entry.sized = (flags & 0x8) == 0;
        entry.compressedSize = little(header + 18, 4);
        entry.size = little(header + 22, 4);
        const std::uint32_t nameBytes = little(header + 26, 2);
        const std::uint32_t extraBytes = little(header + 28, 2);
        entry.dataOffset = at + kLocalHeaderBytes + nameBytes + extraBytes;
        if (entry.dataOffset > fileBytes) break;  // cut inside the header: not seen
        entry.name.resize(nameBytes);
        readAt(fd, path, at + kLocalHeaderBytes, entry.name.data(), nameBytes);
        // Encrypted entries, zip64 sizes and other methods are not walked past.
        if ((flags & 0x1) != 0 || (entry.method != 0 && entry.method != 8) ||
            (entry.sized && (entry.compressedSize == 0xffffffffu || entry.size == 0xffffffffu))) {
            break;
        }
        const bool isMain = entry.name == "main_entry.txt";
        std::string text;
        if (entry.sized) {
            entry.complete = entry.dataOffset + entry.compressedSize <= fileBytes;
            at = entry.dataOffset + entry.compressedSize;
            if (isMain && entry.complete) {
                if (entry.method == 0) {
                    text.resize(static_cast<std::size_t>(
                            std::min<std::uint64_t>(entry.compressedSize, 511)));
                    text.resize(readAt(fd, path, entry.dataOffset, text.data(), text.size()));
                } else {
                    inflateThrough(fd, path, entry.dataOffset, fileBytes, &text, 511);
                }
            }
        } else {
            if (entry.method == 0) {  // stored with a descriptor: its end cannot be found
                visit(entry);
                break;
            }
            const auto sizes = inflateThrough(fd, path, entry.dataOffset, fileBytes,
                                              isMain ? &text : nullptr, 511);
            if (!sizes) {
                entry.compressedSize = fileBytes - entry.dataOffset;
                visit(entry);
                break;
            }
            entry.compressedSize = sizes->first;
            entry.size = sizes->second;
            at = entry.dataOffset + entry.compressedSize;
            unsigned char descriptor[16];
            const std::size_t n =
                    readAt(fd, path, at, reinterpret_cast<char*>(descriptor), sizeof descriptor);
            const std::uint64_t descriptorBytes =
                    n >= 4 && little(descriptor, 4) == kDescriptor ? 16 : 12;
            entry.complete = at + descriptorBytes <= fileBytes;
            at += descriptorBytes;
        }
        if (isMain && entry.complete) {
            while (!text.empty() &&
                   (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
                text.pop_back();
            }
            mainEntry = text;
        }
        visit(entry);
        if (!entry.complete) break;
    }
    return mainEntry;
}

// The size a walked bugreport-*.txt is compared by: the one its header or descriptor gives, or,
// for a cut entry whose sizes follow its data, the compressed bytes the file still holds.
std::uint64_t walkedSize(const WalkedEntry& entry) {
    return entry.sized || entry.complete ? entry.size : entry.compressedSize;
}
#endif

#ifdef ZYRCAM_LOGREAD_GZIP
// libzip refuses the archive because its central directory (or its end) is missing or cut.
bool centralDirectoryMissing(int error) {
    return error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS || error == ZIP_ER_EOF ||
           error == ZIP_ER_SEEK;
}

// The entry `entry` (or, when empty, the main bugreport entry) of the cut archive on `fd`, which
// the source then owns. The main entry is chosen as openZip chooses, among the entries the walk
// sees: the one a whole main_entry.txt names, else the largest bugreport-*.txt. `refusal` is
// libzip's reason, given when no entry is seen.
OpenedInput openWalkedZip(int fd, const std::string& path, std::uint64_t fileBytes,
                          const std::string& entry, const std::string& refusal) {
    std::optional<WalkedEntry> chosen;
    std::uint64_t seen = 0;
    std::string listed;  // the first entries' names, for the message
    try {
        const std::string named =
                walkLocalHeaders(fd, path, fileBytes, [&](const WalkedEntry& walked) {
                    if (++seen <= 8) listed += (listed.empty() ? "" : ", ") + walked.name;
                    if (!entry.empty()) {
                        if (!chosen && walked.name == entry) chosen = walked;
                    } else if (isBugreportText(walked.name) &&
                               (!chosen || walkedSize(walked) > walkedSize(*chosen))) {
                        chosen = walked;
                    }
                });
        // main_entry.txt may come after the entry it names: a second walk finds it.
        if (entry.empty() && !named.empty() && (!chosen || chosen->name != named)) {
            std::optional<WalkedEntry> found;
            walkLocalHeaders(fd, path, fileBytes, [&](const WalkedEntry& walked) {
                if (!found && walked.name == named) found = walked;
            });
            if (found) chosen = std::move(found);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (seen > 8) listed += ", ...";
    if (!chosen) {
        ::close(fd);
        if (seen == 0) throw InputError(path + ": not a readable zip archive (" + refusal + ")");
        if (!entry.empty()) {
            throw InputError(path + ": cannot open the zip entry " + entry +
                             " (the archive is cut before it)");
        }
        throw InputError(path +
                         ": expected a bugreport zip with a bugreport-*.txt entry; the cut "
                         "archive holds " +
                         listed);
    }
    OpenedInput opened;
    opened.name = path;
    opened.entry = chosen->name;
    opened.compression = "zip";
    opened.totalBytes = chosen->compressedSize;
    // Only the main entry says the archive is cut after it; a history entry is read quietly.
    const std::string afterEnd = entry.empty()
                                         ? "the zip archive is cut after " + chosen->name +
                                                   " (no central directory: a truncated download?)"
                                         : std::string();
    opened.source = std::make_unique<WalkedEntrySource>(fd, path, *chosen, fileBytes, afterEnd);
    return opened;
}

// The cut archive at `path`, opened again for the walk.
int openForWalk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InputError(systemError(path, "cannot open"));
    return fd;
}

std::uint64_t fileSize(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}
#endif

// The zip on `fd` (a regular file, read from its start), which the archive then owns.
OpenedInput openZip(int fd, const std::string& path, std::uint64_t totalBytes) {
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        const std::string reason = zipErrorText(error);
#ifdef ZYRCAM_LOGREAD_GZIP
        if (centralDirectoryMissing(error)) return openWalkedZip(fd, path, totalBytes, "", reason);
#endif
        ::close(fd);
        throw InputError(path + ": not a readable zip archive (" + reason + ")");
    }
    zip_int64_t chosen = -1;
    const std::string named = mainEntryName(archive);
    if (!named.empty()) chosen = zip_name_locate(archive, named.c_str(), 0);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_uint64_t largest = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            stat.name == nullptr) {
            continue;
        }
        if (names.size() < 8) names.push_back(stat.name);
        if (!named.empty() && chosen >= 0) continue;
        if (isBugreportText(stat.name) && (chosen < 0 || stat.size > largest)) {
            largest = stat.size;
            chosen = i;
        }
    }
    if (chosen < 0) {
        std::string listed;
        for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
        if (count > static_cast<zip_int64_t>(names.size())) listed += ", ...";
        zip_discard(archive);
        throw InputError(path +
                         ": expected a bugreport zip with a bugreport-*.txt entry; it holds " +
                         (listed.empty() ? std::string("no entries") : listed));
    }
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(chosen), 0, &stat);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(chosen), 0);
    if (file == nullptr) {
        const std::string message = path + ": cannot open the zip entry " + stat.name + " (" +
                                    zip_strerror(archive) + ")";
        zip_discard(archive);
        throw InputError(message);
    }
    OpenedInput opened;
    opened.name = path;
    opened.entry = stat.name;
    opened.compression = "zip";
    opened.totalBytes = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : totalBytes;
    opened.source = std::make_unique<ZipEntrySource>(
            archive, file, path + ": " + opened.entry, opened.totalBytes,
            (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0);
    return opened;
}

// The archive at `path`, or nullptr when libzip finds no central directory (`reason` says why,
// and the entries are then walked). Throws InputError for an archive it cannot read otherwise.
zip_t* openArchive(const std::string& path, std::string& reason) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive != nullptr) return archive;
    reason = zipErrorText(error);
#ifdef ZYRCAM_LOGREAD_GZIP
    if (centralDirectoryMissing(error)) return nullptr;
#endif
    throw InputError(path + ": not a readable zip archive (" + reason + ")");
}

#else
// Built without libzip (the Android.bp build): the text entry is read through a pipe instead.
[[noreturn]] void refuseZip(const std::string& path) {
    const std::string shown = path == "-" ? std::string("BUGREPORT.zip") : path;
    throw InputError(path +
                     ": this build of croputil reads no zip files (built without libzip); "
                     "read the bugreport's text through a pipe: unzip -p " +
                     shown + " 'bugreport-*.txt' | croputil log -");
}
#endif

}  // namespace

std::vector<std::string> zipEntryNames(const std::string& path, const std::string& prefix) {
    std::vector<std::string> names;
#ifdef ZYRCAM_LOGREAD_ZIP
    std::string reason;
    zip_t* archive = openArchive(path, reason);
#ifdef ZYRCAM_LOGREAD_GZIP
    if (archive == nullptr) {
        const int fd = openForWalk(path);
        try {
            walkLocalHeaders(fd, path, fileSize(fd), [&](const WalkedEntry& entry) {
                if (entry.complete && entry.name.compare(0, prefix.size(), prefix) == 0) {
                    names.push_back(entry.name);
                }
            });
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        return names;
    }
#endif
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name != nullptr && std::string(name).compare(0, prefix.size(), prefix) == 0) {
            names.emplace_back(name);
        }
    }
    zip_discard(archive);
#else
    (void)path;
    (void)prefix;
#endif
    return names;
}

OpenedInput openZipEntry(const std::string& path, const std::string& entry) {
#ifdef ZYRCAM_LOGREAD_ZIP
    std::string reason;
    zip_t* archive = openArchive(path, reason);
#ifdef ZYRCAM_LOGREAD_GZIP
    if (archive == nullptr) {
        const int fd = openForWalk(path);
        return openWalkedZip(fd, path, fileSize(fd), entry, reason);
    }
#endif
    zip_stat_t stat;
    zip_file_t* file = zip_stat(archive, entry.c_str(), 0, &stat) == 0
                               ? zip_fopen(archive, entry.c_str(), 0)
                               : nullptr;
    if (file == nullptr) {
        const std::string message =
                path + ": cannot open the zip entry " + entry + " (" + zip_strerror(archive) + ")";
        zip_discard(archive);
        throw InputError(message);
    }
    OpenedInput opened;
    opened.name = path;
    opened.entry = entry;
    opened.compression = "zip";
    opened.totalBytes = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
    opened.source =
            std::make_unique<ZipEntrySource>(archive, file, path + ": " + entry, opened.totalBytes,
                                             (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0);
    return opened;
#else
    (void)entry;
    refuseZip(path);
#endif
}

void checkInput(const std::string& path) {
    if (path == "-") return;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), R_OK) != 0) {
        throw InputError(systemError(path, "cannot open"));
    }
    if (S_ISDIR(info.st_mode)) throw InputError(path + ": is a folder; expected a log file");
}

OpenedInput openInput(const std::string& path) {
    const bool standardInput = path == "-";
    // A FIFO's open waits for its writer, as cat's does.
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InputError(systemError(path, "cannot open"));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!standardInput) ::close(fd);
        throw InputError(path + ": is a folder; expected a log file");
    }
    const bool regular = S_ISREG(info.st_mode);
    const std::uint64_t totalBytes = regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    auto file = std::make_unique<FileSource>(fd, path, !standardInput);
    // The format is told from the first bytes, which the reader then gets first: a stream (a pipe,
    // a FIFO, /dev/fd/N) is read once, from its start.
    const std::string magic = file->peek(4);

    if (magic.size() == 4 && magic.compare(0, 4, "PK\x03\x04", 4) == 0) {
#ifdef ZYRCAM_LOGREAD_ZIP
        // A zip is read from its end: only a regular file, at the position it was opened at.
        if (standardInput) {
            throw InputError(
                    "-: a zip archive cannot be read from standard input (it is read "
                    "from its end); give its path");
        }
        if (!regular || ::lseek(fd, 0, SEEK_SET) != 0) {
            throw InputError(path +
                             ": a zip archive cannot be read from a pipe or a stream (it is "
                             "read from its end); give its path");
        }
        const int zipFd = ::dup(fd);
        if (zipFd < 0) throw InputError(systemError(path, "cannot open"));
        file.reset();
        return openZip(zipFd, path, totalBytes);
#else
        refuseZip(path);
#endif
    }
    OpenedInput opened;
    opened.name = path;
    opened.totalBytes = totalBytes;
    if (magic.size() >= 2 && static_cast<unsigned char>(magic[0]) == 0x1f &&
        static_cast<unsigned char>(magic[1]) == 0x8b) {
#ifdef ZYRCAM_LOGREAD_GZIP
        opened.compression = "gzip";
        opened.source = std::make_unique<GzipSource>(std::move(file), path);
#else
        refuseGzip(path);
#endif
    } else {
        opened.source = std::move(file);
    }
    return opened;
}

}  // namespace zyrcam::logread
