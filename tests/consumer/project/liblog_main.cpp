// A program that calls Android's liblog itself beside the library: <android/log.h> and liblog come
// from what the installed package gives (Android::log, or the .pc's flags).
#include <android/log.h>
#include <croputils/CropUtils.h>

#include <cstdio>

int main() {
    using namespace NSCam::Feature::CropUtils;
    NSCam::MRect crop{0, 0, 4000, 3000};
    refineCropFromSensorMaxSize(0, 0, NSCam::MSize{1920, 1080}, crop);
    const int written = __android_log_print(ANDROID_LOG_INFO, "liblog_consumer", "crop %s",
                                            toString(crop).c_str());
    std::printf("%s, liblog wrote %s\n", toString(crop).c_str(), written > 0 ? "it" : "nothing");
    return written > 0 ? 0 : 1;
}
