// The Android log for WebAssembly: what liblog does on a host, for the calls the project makes.
//
// - A line is formatted into liblog's buffer of 1024 bytes (longer lines are cut at 1023).
// - It is written when its priority reaches the minimum priority, which is INFO until set, as on
//   a host.
// - The default logger hands each line to JavaScript: Module.onAndroidLog(priority, tag, text)
//   when the module has one, otherwise standard error as "tag P: text".
// - An assertion writes its message and a newline on standard error, logs it as FATAL, calls the
//   aborter with it, and aborts if the aborter returns. The message is the formatted text, or
//   "Assertion failed: COND", or "Unspecified assertion failed".
//
// Single-threaded, as the WebAssembly build is: no locks.
#include <android/log.h>
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kLogBufferSize = 1024;

// JavaScript, which clang-format would break.
// clang-format off
EM_JS(int, zyrcamHasAndroidLogHandler, (), {
    return typeof Module !== "undefined" && typeof Module.onAndroidLog === "function" ? 1 : 0;
});

EM_JS(void, zyrcamHandAndroidLine, (int priority, const char* tag, const char* text), {
    Module.onAndroidLog(priority, tag ? UTF8ToString(tag) : "", UTF8ToString(text));
});
// clang-format on

char priorityLetter(int priority) {
    static const char kLetters[] = "XXVDIWEF";
    return priority >= 0 && priority < 8 ? kLetters[priority] : '?';
}

void defaultLogger(const struct __android_logger_data* data, const char* message) {
    if (zyrcamHasAndroidLogHandler() != 0) {
        zyrcamHandAndroidLine(data->priority, data->tag, message);
    } else {
        __android_log_stderr_logger(data, message);
    }
}

__android_logger_function gLogger = defaultLogger;
__android_aborter_function gAborter = __android_log_default_aborter;
int gMinimumPriority = ANDROID_LOG_DEFAULT;

}  // namespace

extern "C" {

int __android_log_is_loggable(int prio, const char* /*tag*/, int /*default_prio*/) {
    const int minimum =
            gMinimumPriority == ANDROID_LOG_DEFAULT ? ANDROID_LOG_INFO : gMinimumPriority;
    return prio >= minimum ? 1 : 0;
}

int __android_log_set_minimum_priority(int priority) {
    const int previous = gMinimumPriority;
    gMinimumPriority = priority;
    return previous;
}

int __android_log_get_minimum_priority(void) { return gMinimumPriority; }

void __android_log_set_logger(__android_logger_function logger) {
    gLogger = logger != nullptr ? logger : defaultLogger;
}

void __android_log_stderr_logger(const struct __android_logger_data* data, const char* message) {
    std::fprintf(stderr, "%s %c: %s\n", data->tag != nullptr ? data->tag : "nullptr",
                 priorityLetter(data->priority), message);
}

int __android_log_write(int prio, const char* tag, const char* text) {
    if (__android_log_is_loggable(prio, tag, ANDROID_LOG_VERBOSE) == 0) return 0;
    const struct __android_logger_data data = {sizeof(data), 0, prio, tag, nullptr, 0};
    gLogger(&data, text != nullptr ? text : "");
    return 1;
}

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
    if (__android_log_is_loggable(prio, tag, ANDROID_LOG_VERBOSE) == 0) return 0;
    char buffer[kLogBufferSize];
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    return __android_log_write(prio, tag, buffer);
}

int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int written = __android_log_vprint(prio, tag, fmt, ap);
    va_end(ap);
    return written;
}

void __android_log_set_aborter(__android_aborter_function aborter) {
    gAborter = aborter != nullptr ? aborter : __android_log_default_aborter;
}

void __android_log_call_aborter(const char* abort_message) { gAborter(abort_message); }

void __android_log_default_aborter(const char* /*abort_message*/) { std::abort(); }

void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...) {
    char buffer[kLogBufferSize];
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buffer, sizeof buffer, fmt, ap);
        va_end(ap);
    } else if (cond != nullptr) {
        std::snprintf(buffer, sizeof buffer, "Assertion failed: %s", cond);
    } else {
        std::snprintf(buffer, sizeof buffer, "Unspecified assertion failed");
    }
    std::fprintf(stderr, "%s\n", buffer);
    __android_log_write(ANDROID_LOG_FATAL, tag, buffer);
    __android_log_call_aborter(buffer);
    std::abort();
}

}  // extern "C"
