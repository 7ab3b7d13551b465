// The log reader's input as the Android.bp build compiles it, without libzip (ZYRCAM_LOGREAD_ZIP
// off): a zip bugreport is refused with the pipe that reads it instead, and other inputs still
// open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "InputSource.h"

namespace {

std::string writtenFile(const std::string& name, const std::string& bytes) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string readAll(zyrcam::logread::ByteSource& source) {
    std::string text;
    char buffer[64];
    for (std::size_t n; (n = source.read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

TEST(WithoutZip, ZipBugreportRefusedWithThePipeThatReadsIt) {
    const std::string zip =
            writtenFile("bugreport-without-zip.zip", std::string("PK\x03\x04", 4) + "rest");
    try {
        zyrcam::logread::openInput(zip);
        FAIL() << "a zip opened in a build without libzip";
    } catch (const zyrcam::logread::InputError& error) {
        EXPECT_EQ(error.what(),
                  zip +
                          ": this build of croputil reads no zip files (built without "
                          "libzip); read the bugreport's text through a pipe: unzip -p " +
                          zip + " 'bugreport-*.txt' | croputil log -");
    }

    const std::string text = "zyrcam-croputils W 01-02 03:04:05 1 2 a line\n";
    zyrcam::logread::OpenedInput plain =
            zyrcam::logread::openInput(writtenFile("capture.txt", text));
    EXPECT_EQ(plain.compression, "");
    EXPECT_EQ(readAll(*plain.source), text);
}

}  // namespace
