// refineTgCrop, full and short form: each equals its steps run one after the other (including
// where and how the full form ends the process), and the short form leaves a crop with a real
// size inside the frame.
#include <croputils/CropUtils.h>

#include <cstdint>
#include <string>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

using namespace NSCam::Feature::CropUtils;

// Runs the same input twice, once through refineTgCrop and once through its steps called by hand,
// then compares both the crops and the way each run ended.
template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    const std::int32_t sensorId = in.int32();
    const std::int32_t sensorMode = in.int32();
    const NSCam::MSize maxSize = in.size();
    const std::int32_t binNum = in.int32();
    const NSCam::MSize minSize = in.size();
    const T original = in.rect<T>();
    const bool fullForm = (in.byte() & 1) != 0;
    // Both runs get the same name, so it cannot be the cause of a difference between them.
    const char* const callerName = "TgCropFuzzer";

    T crop = original;
    T stepwise = original;
    std::optional<std::string> end;
    std::optional<std::string> stepwiseEnd;
    if (fullForm) {
        end = runWithBothGates(settings, crop, [&](T& c) {
            refineTgCrop(sensorId, sensorMode, maxSize, binNum, minSize, c, callerName);
        });
        // The order is part of what is checked: aspect ratio, maximum size, bounds, then P1
        // minimum. The 0.1f has to match what the full form uses for its first step, or the crops
        // would differ.
        stepwiseEnd = endsProcess([&] {
            refineCropFromAspectRatio(sensorId, minSize, stepwise, 0.1f);
            refineCropFromSensorMaxSize(sensorId, sensorMode, maxSize, stepwise);
            refineOutOfBound(sensorId, sensorMode, maxSize, stepwise);
            refineCropFromP1MinSize(sensorId, sensorMode, maxSize, binNum, minSize, stepwise,
                                    callerName);
        });
    } else {
        end = runWithBothGates(settings, crop, [&](T& c) {
            refineTgCrop(sensorId, sensorMode, maxSize, c, callerName);
        });
        // The short form is only the two middle steps. They run outside endsProcess, so
        // stepwiseEnd stays empty and the comparison below also expects no end.
        refineCropFromSensorMaxSize(sensorId, sensorMode, maxSize, stepwise);
        refineOutOfBound(sensorId, sensorMode, maxSize, stepwise);
        check(!end.has_value(), "the short form ended the process");
    }
    check(bitIdentical(crop, stepwise), "the pipeline differs from its steps");
    // Equal means that neither run ended the process, or that both did with the same text.
    check(end == stepwiseEnd, "the pipeline ends the process otherwise than its steps");

    const bool realSizes =
            realFrame(maxSize) && !anyNaN(original) && original.w >= 0 && original.h >= 0;
    // The full form is left out: its P1 minimum step comes after the two frame steps, and no frame
    // bound is asserted for its result.
    if (!fullForm && realSizes) {
        using Field = decltype(crop.w);
        const Field maxW = static_cast<Field>(maxSize.w);
        const Field maxH = static_cast<Field>(maxSize.h);
        check(crop.w <= maxW && crop.h <= maxH && crop.x >= 0 && crop.y >= 0 &&
                      crop.x + crop.w <= maxW && crop.y + crop.h <= maxH,
              "the short form leaves the crop outside the frame");
    }
}

}  // namespace zyrcam::fuzz
