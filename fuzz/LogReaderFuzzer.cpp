// croputil log over any bytes: one to three inputs, each given as text, gzip (whole or cut) or a
// bugreport zip (whole or cut), read through the whole reader into the table or the JSON, the
// summary and the page. The reader must never crash, hang or throw anything but bad_alloc, its
// JSON must parse, and its exit status must be one it documents.
//
// Input layout: one flags byte (bit 0 JSON, bit 1 page, bit 2 recheck, bits 3-4 inputs - 1), then
// per input a form byte (0 text, 1 gzip, 2 gzip cut, 3 zip, 4 zip cut; others text), a cut byte
// (where a cut form is cut, in 256ths of its size), a 16-bit little-endian length and the bytes;
// the last input takes all the bytes that are left, whatever its length says.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "LogCommand.h"

namespace {

using zyrcam::fuzz::check;

// The fuzzer's bytes, read from the front; past the end, zeros and empty texts.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string text(std::size_t length) {
        length = std::min(length, size);
        std::string taken(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return taken;
    }
};

std::string gzipOf(const std::string& text) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A zip with one stored entry, bugreport-fuzz.txt, holding `text`.
std::string zipOf(const std::string& text) {
    const std::string name = "bugreport-fuzz.txt";
    const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    const auto size = static_cast<std::uint32_t>(text.size());
    std::string zip = "PK\x03\x04";
    le(zip, 10, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, crc, 4);
    le(zip, size, 4), le(zip, size, 4), le(zip, static_cast<std::uint32_t>(name.size()), 2);
    le(zip, 0, 2);
    zip += name + text;
    const auto directory = static_cast<std::uint32_t>(zip.size());
    zip += "PK\x01\x02";
    le(zip, 20, 2), le(zip, 10, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, crc, 4);
    le(zip, size, 4), le(zip, size, 4), le(zip, static_cast<std::uint32_t>(name.size()), 2);
    le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
    zip += name;
    const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directory;
    zip += "PK\x05\x06";
    le(zip, 0, 2), le(zip, 0, 2), le(zip, 1, 2), le(zip, 1, 2), le(zip, directorySize, 4);
    le(zip, directory, 4), le(zip, 0, 2);
    return zip;
}

// An anonymous in-memory file holding `bytes`, named by its /proc path: a regular file, so that
// a zip can be read from its end.
struct MemoryFile {
    explicit MemoryFile(const std::string& bytes) : fd(memfd_create("log-input", MFD_CLOEXEC)) {
        if (fd < 0) return;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() {
        if (fd >= 0) ::close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
    int fd;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zyrcam::fuzz::installFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const std::uint8_t flags = in.byte();
    const int count = 1 + ((flags >> 3) & 3) % 3;
    std::vector<std::unique_ptr<MemoryFile>> files;
    zyrcam::logread::LogOptions options;
    options.json = (flags & 1) != 0;
    if ((flags & 2) != 0) options.html = "/dev/null";
    options.recheck = (flags & 4) != 0;
    options.jobs = 1;
    options.spoolMemoryBytes = 64;  // the temporary files too
    for (int i = 0; i < count; ++i) {
        const std::uint8_t form = in.byte();
        const std::uint8_t cut = in.byte();
        std::size_t length = in.byte();
        length |= static_cast<std::size_t>(in.byte()) << 8;
        std::string bytes = in.text(i + 1 == count ? in.size : length);
        if (form == 1 || form == 2) bytes = gzipOf(bytes);
        if (form == 3 || form == 4) bytes = zipOf(bytes);
        if (form == 2 || form == 4) bytes.resize(bytes.size() * cut / 256);
        files.push_back(std::make_unique<MemoryFile>(bytes));
        if (files.back()->fd < 0) return 0;
        options.inputs.push_back(files.back()->path());
    }
    std::ostringstream out, err;
    int status;
    try {
        status = zyrcam::logread::runLog(options, out, err);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    check(status == 0 || status == 1 || status == 2 || status == 6, "an undocumented exit status");
    if (options.json && status != 2) {
        check(nlohmann::json::accept(out.str()), "the JSON does not parse");
    }
    return 0;
}
