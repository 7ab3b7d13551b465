#include "LogFrame.h"

#include <cstring>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace logframe {

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace logframe
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam
