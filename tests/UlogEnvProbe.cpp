// Prints the framework logger's settings as the library read them from the environment at load.
// Used by the ulog_env_* tests, which run it with different environments.
#include <zyrcam/ulog/ULogger.h>

#include <cstdio>

int main() {
    using NSCam::Utils::ULog::ULogger;
    // Standard error, like the library's report of a bad value, so the two stay in order.
    std::fprintf(stderr, "settings: mode=%#x level=%u mask=%#x\n", ULogger::sMode,
                 ULogger::sDetailsLevel, ULogger::sNormalDetailsMask);
    return 0;
}
