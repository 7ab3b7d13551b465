#include "FatalCapture.h"

#include <android/log.h>

namespace zyrcam::test {

namespace {

void throwingAborter(const char* message) { throw FatalAbort{message != nullptr ? message : ""}; }

struct ScopedAborter {
    ScopedAborter() { __android_log_set_aborter(throwingAborter); }
    ~ScopedAborter() { __android_log_set_aborter(__android_log_default_aborter); }
};

}  // namespace

std::optional<std::string> captureFatal(const std::function<void()>& call) {
    ScopedAborter aborter;
    try {
        call();
    } catch (const FatalAbort& abort) {
        return abort.message;
    }
    return std::nullopt;
}

}  // namespace zyrcam::test
