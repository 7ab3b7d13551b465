/*
 * Diverts liblog lines into one process-wide list guarded by a mutex. Constructing a capture
 * empties the list and installs the recorder, and destroying it hands output back to liblog's
 * stderr logger. Readers get copies, so logging may continue meanwhile.
 */
#include "AndroidLogCapture.h"

#include <android/log.h>

#include <mutex>

#include "AllocationCounter.h"

namespace zyrcam::test {

namespace {

std::mutex gMutex;
// Global because liblog's logger callback is a plain function without a user pointer.
std::vector<AndroidLogLine> gLines;

void recordLine(const struct __android_logger_data* data, const char* message) {
    // Recording is the test's work, which may allocate where the library's allocations fail.
    const AllocationFailureScope allocationsAllowed(false);
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.push_back(AndroidLogLine{data->priority, data->tag != nullptr ? data->tag : "",
                                    message != nullptr ? message : ""});
}

}  // namespace

AndroidLogCapture::AndroidLogCapture() {
    // Emptied before the recorder is installed, so an earlier capture's lines do not show up.
    clear();
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(recordLine);
}

AndroidLogCapture::~AndroidLogCapture() {
    __android_log_set_logger(__android_log_stderr_logger);
    __android_log_set_minimum_priority(ANDROID_LOG_DEFAULT);
}

std::vector<AndroidLogLine> AndroidLogCapture::lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

std::vector<std::string> AndroidLogCapture::messages() const {
    std::vector<std::string> result;
    for (const AndroidLogLine& line : lines()) result.push_back(line.message);
    return result;
}

void AndroidLogCapture::clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}

}  // namespace zyrcam::test
