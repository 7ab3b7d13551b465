#include "FatalRequestTrap.h"

#include <android/log.h>

#include <cstring>
#include <mutex>

namespace zyrcam::python {

namespace {

thread_local FatalTrap* tActiveTrap = nullptr;

[[noreturn]] void trappingAborter(const char* message) {
    FatalTrap* trap = tActiveTrap;
    if (trap == nullptr) {
        __android_log_default_aborter(message);
        __builtin_trap();  // the default aborter does not return
    }
    const char* text = message != nullptr ? message : "";
    std::strncpy(trap->message, text, FatalTrap::kMessageBytes - 1);
    trap->message[FatalTrap::kMessageBytes - 1] = '\0';
    siglongjmp(trap->jump, 1);
}

}  // namespace

void installTrappingAborter() {
    static std::once_flag installed;
    std::call_once(installed, [] { __android_log_set_aborter(trappingAborter); });
}

void activateTrap(FatalTrap* trap) { tActiveTrap = trap; }

FatalTrap* activeTrap() { return tActiveTrap; }

}  // namespace zyrcam::python
