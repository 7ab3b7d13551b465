// Corrects one crop through the installed library and checks the result.
#include <croputils/CropUtils.h>

#include <cstdio>
#include <string>

int main() {
    using namespace NSCam::Feature::CropUtils;
    NSCam::MRect crop{0, 0, 4000, 3000};
    refineTgCrop(0, 0, NSCam::MSize{1920, 1080}, 1, NSCam::MSize{640, 480}, crop, "consumer");
    const std::string text = toString(crop);
    std::printf("%s\n", text.c_str());
    return text == "{240,0-1440x1080}" ? 0 : 1;
}
