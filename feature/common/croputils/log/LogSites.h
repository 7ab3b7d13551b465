// The four kinds of log site. Each is one statement; a closed gate evaluates none of its arguments.
//
//   logWarn("[%s] moved crop %s", cropText(crop).c_str());
//
// The format must begin with "[%s]": the site fills it with the name of the enclosing operation.
#ifndef ZYRCAM_CROPUTILS_LOG_SITES_H
#define ZYRCAM_CROPUTILS_LOG_SITES_H

#include "LogFrame.h"

#define CROPUTILS_LOG_SITE_SUFFIX " (%s){#%d:%s}"

// `kind` is a bare LogKind enumerator (Warn, Debug, Error).
#define CROPUTILS_LOG_SITE_(kind, format, ...)                                                    \
    do {                                                                                          \
        if (false)                                                                                \
            ::NSCam::Feature::CropUtils::logframe::checkFormat(format, __func__, ##__VA_ARGS__);  \
        if (::NSCam::Feature::CropUtils::logframe::isSiteOpen<                                    \
                    ::NSCam::Feature::CropUtils::logframe::LogKind::kind>()) {                    \
            ::NSCam::Feature::CropUtils::logframe::emit<                                          \
                    ::NSCam::Feature::CropUtils::logframe::LogKind::kind>(                        \
                    ::NSCam::Feature::CropUtils::logframe::LogSite{__func__, __LINE__, __FILE__}, \
                    format, format CROPUTILS_LOG_SITE_SUFFIX, __func__, ##__VA_ARGS__);           \
        }                                                                                         \
    } while (0)

#define logWarn(format, ...) CROPUTILS_LOG_SITE_(Warn, format, ##__VA_ARGS__)
#define logDebug(format, ...) CROPUTILS_LOG_SITE_(Debug, format, ##__VA_ARGS__)
#define logError(format, ...) CROPUTILS_LOG_SITE_(Error, format, ##__VA_ARGS__)

// Does not return.
#define failFatal(format, ...)                                                                   \
    do {                                                                                         \
        if (false)                                                                               \
            ::NSCam::Feature::CropUtils::logframe::checkFormat(format, __func__, ##__VA_ARGS__); \
        ::NSCam::Feature::CropUtils::logframe::emitFatal(                                        \
                ::NSCam::Feature::CropUtils::logframe::LogSite{__func__, __LINE__, __FILE__},    \
                format, format CROPUTILS_LOG_SITE_SUFFIX, __func__, ##__VA_ARGS__);              \
    } while (0)

#endif  // ZYRCAM_CROPUTILS_LOG_SITES_H
