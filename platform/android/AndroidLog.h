// The Android log calls that the crop utilities use: __android_log_print for log lines and
// __android_log_assert, which does not return, to end the process with a message.
#ifndef ZYRCAM_PLATFORM_ANDROID_LOG_H
#define ZYRCAM_PLATFORM_ANDROID_LOG_H

#include <android/log.h>

#endif  // ZYRCAM_PLATFORM_ANDROID_LOG_H
