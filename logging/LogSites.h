// The four kinds of log site. Each is one statement; a closed gate evaluates none of its arguments.
//
//   logWarn("[%s] moved crop %s", toString(crop).c_str());
//
// The format must begin with "[%s]": the site fills it with the name of the enclosing operation.
#ifndef ZYRCAM_LOGGING_LOG_SITES_H
#define ZYRCAM_LOGGING_LOG_SITES_H

#include "LogFrame.h"

#define CROPUTILS_LOG_SITE_SUFFIX " (%s){#%d:%s}"

#define CROPUTILS_LOG_SITE_(kind, format, ...)                                                 \
    do {                                                                                       \
        namespace lf_ = ::NSCam::Feature::CropUtils::logframe;                                 \
        if (false) lf_::checkFormat(format, __func__, ##__VA_ARGS__);                          \
        if (lf_::isSiteOpen<kind>()) {                                                         \
            lf_::emit<kind>(lf_::LogSite{__func__, __LINE__, __FILE__}, format,                \
                            format CROPUTILS_LOG_SITE_SUFFIX, __func__, ##__VA_ARGS__);        \
        }                                                                                      \
    } while (0)

#define logWarn(format, ...) \
    CROPUTILS_LOG_SITE_(lf_::LogKind::Warn, format, ##__VA_ARGS__)
#define logDebug(format, ...) \
    CROPUTILS_LOG_SITE_(lf_::LogKind::Debug, format, ##__VA_ARGS__)
#define logError(format, ...) \
    CROPUTILS_LOG_SITE_(lf_::LogKind::Error, format, ##__VA_ARGS__)

// Does not return.
#define failFatal(format, ...)                                                                 \
    do {                                                                                       \
        namespace lf_ = ::NSCam::Feature::CropUtils::logframe;                                 \
        if (false) lf_::checkFormat(format, __func__, ##__VA_ARGS__);                          \
        lf_::emitFatal(lf_::LogSite{__func__, __LINE__, __FILE__}, format,                     \
                       format CROPUTILS_LOG_SITE_SUFFIX, __func__, ##__VA_ARGS__);             \
    } while (0)

#endif  // ZYRCAM_LOGGING_LOG_SITES_H
