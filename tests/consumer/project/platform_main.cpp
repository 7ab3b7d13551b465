// Uses the installed platform headers beside the library: the hardware-transform helper's matrix
// for the built-in sensor 0, mode 2, and the framework logger's settings.
#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/ulog/ULogger.h>

#include <cstdio>

int main() {
    NSCamHW::simplifiedMatrix matrix{};
    const bool found = NSCamHW::HwTransHelper(0).getMatrixFromActive(2, matrix);
    const unsigned level = NSCam::Utils::ULog::ULogger::sDetailsLevel;
    std::printf("matrix %g,%g %g,%g; details level %u\n", matrix.scaleX, matrix.offsetX,
                matrix.scaleY, matrix.offsetY, level);
    return found && matrix.scaleX == 0.5f && matrix.offsetY == -210.0f ? 0 : 1;
}
