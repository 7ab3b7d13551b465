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
#include <new>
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
        if (!mError.empty()) {
            const std::string error = mError;
            mError.clear();
            mFinished = true;
            throw InputError(error);
        }
        if (mFinished) return 0;
        mStream.next_out = reinterpret_cast<Bytef*>(buffer);
        mStream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        while (mStream.avail_out > 0) {
            if (mStream.avail_in == 0) {
                const std::size_t n = mCompressed->read(mInput.data(), mInput.size());
                if (n == 0) {
                    if (mMemberOpen) {
                        return fail(size, mName + ": the gzip data ends in the middle of a member "
                                                  "(a truncated download?)");
                    }
                    mFinished = true;
                    break;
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
                return fail(size, mName + ": the gzip data is corrupt (" +
                                          (mStream.msg != nullptr ? mStream.msg : "zlib error") +
                                          ")");
            }
        }
        return size - mStream.avail_out;
    }

    std::uint64_t consumed() const override { return mCompressed->consumed(); }

private:
    // The bytes decompressed by this read, with `error` kept for the next; or the error now.
    std::size_t fail(std::size_t size, const std::string& error) {
        const std::size_t produced = size - mStream.avail_out;
        if (produced == 0) {
            mFinished = true;
            throw InputError(error);
        }
        mError = error;
        return produced;
    }

    std::unique_ptr<ByteSource> mCompressed;
    std::string mError;
    std::string mName;
    std::vector<char> mInput;
    z_stream mStream;
    bool mMemberOpen = false;
    bool mFinished = false;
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

// The zip on `fd` (a regular file, read from its start), which the archive then owns.
OpenedInput openZip(int fd, const std::string& path, std::uint64_t totalBytes) {
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ::close(fd);
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const std::string message =
                path + ": not a readable zip archive (" + zip_error_strerror(&zipError) + ")";
        zip_error_fini(&zipError);
        throw InputError(message);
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

zip_t* openArchive(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive != nullptr) return archive;
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    const std::string message =
            path + ": not a readable zip archive (" + zip_error_strerror(&zipError) + ")";
    zip_error_fini(&zipError);
    throw InputError(message);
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
    zip_t* archive = openArchive(path);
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
    zip_t* archive = openArchive(path);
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
