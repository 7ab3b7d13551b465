// The Android log's interface as the project's code calls it, for the WebAssembly build, where no
// liblog exists (src/AndroidLogWasm.cpp). The names, types and values are those of Android's
// <android/log.h>, so the same sources build against either.
#ifndef ZYRCAM_ANDROIDLOG_WASM_ANDROID_LOG_H
#define ZYRCAM_ANDROIDLOG_WASM_ANDROID_LOG_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The order carries meaning: the loggable test compares these values as numbers, and the stderr
// logger uses them as an index into its letters. Counting from 0, INFO is 4 and FATAL is 7;
// SILENT, 8, has no letter and prints as '?'.
typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT,
} android_LogPriority;

// Returns 1 when the line went to the logger and 0 when its priority was below the minimum.
int __android_log_write(int prio, const char* tag, const char* text);
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
        __attribute__((__format__(printf, 3, 4)));
// The 0 tells the compiler to check the format string alone, as a va_list has no arguments it can
// see.
int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
        __attribute__((__format__(printf, 3, 0)));
// `cond` is used only when `fmt` is null.
void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...)
        __attribute__((__noreturn__)) __attribute__((__format__(printf, 3, 4)));

// The message and this record live on the writer's stack, so a logger that keeps them must copy
// them.
struct __android_logger_data {
    size_t struct_size;
    int buffer_id;
    int priority;
    const char* tag;
    const char* file;
    unsigned int line;
};

typedef void (*__android_logger_function)(const struct __android_logger_data* logger_data,
                                          const char* message);
typedef void (*__android_aborter_function)(const char* abort_message);

// Null restores the default logger; the aborter setter below treats null likewise.
void __android_log_set_logger(__android_logger_function logger);
void __android_log_stderr_logger(const struct __android_logger_data* logger_data,
                                 const char* message);
void __android_log_set_aborter(__android_aborter_function aborter);
void __android_log_call_aborter(const char* abort_message);
void __android_log_default_aborter(const char* abort_message) __attribute__((__noreturn__));
// This implementation ignores `tag` and `default_prio`; the global minimum alone decides.
int __android_log_is_loggable(int prio, const char* tag, int default_prio);
int __android_log_set_minimum_priority(int priority);
// Returns the stored value, which is ANDROID_LOG_DEFAULT until set, although filtering then acts
// as INFO.
int __android_log_get_minimum_priority(void);

#ifdef __cplusplus
}
#endif

#endif  // ZYRCAM_ANDROIDLOG_WASM_ANDROID_LOG_H
