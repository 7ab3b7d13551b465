// Captures the lines that reach Android's liblog, through __android_log_set_logger.
#ifndef ZYRCAM_TESTS_ANDROID_LOG_CAPTURE_H
#define ZYRCAM_TESTS_ANDROID_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace zyrcam::test {

struct AndroidLogLine {
    int priority;
    std::string tag;
    std::string message;
};

// While alive, every liblog line is recorded (all priorities, debug included) instead of being
// written to standard error. One capture at a time.
class AndroidLogCapture {
public:
    AndroidLogCapture();
    ~AndroidLogCapture();
    AndroidLogCapture(const AndroidLogCapture&) = delete;
    AndroidLogCapture& operator=(const AndroidLogCapture&) = delete;

    std::vector<AndroidLogLine> lines() const;
    std::vector<std::string> messages() const;
    void clear();
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_ANDROID_LOG_CAPTURE_H
