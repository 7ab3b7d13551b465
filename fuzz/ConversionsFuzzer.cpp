// transferToMRect and transferToMRectF on any bit patterns.
#include <croputils/CropUtils.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "FuzzSupport.h"

using namespace NSCam::Feature::CropUtils;
using namespace zyrcam::fuzz;
using NSCam::MRect;
using NSCam::MRectF;

namespace {

constexpr std::int32_t kExactFloatInts = 1 << 24;  // every int32 up to here is a float

bool withinExactRange(std::int32_t v) { return v >= -kExactFloatInts && v <= kExactFloatInts; }

// NaN gives 0, beyond the range the nearest end, otherwise the nearest integer with halves away
// from zero; checked in double, where every float and every int32 is exact.
void checkRounded(float in, std::int32_t out) {
    if (std::isnan(in)) return check(out == 0, "transferToMRect: NaN does not give 0");
    const double value = in;
    if (value >= 2147483648.0) {
        return check(out == std::numeric_limits<std::int32_t>::max(), "no saturation at the top");
    }
    if (value <= -2147483648.0) {
        return check(out == std::numeric_limits<std::int32_t>::min(),
                     "no saturation at the bottom");
    }
    const double error = static_cast<double>(out) - value;
    check(std::fabs(error) <= 0.5, "transferToMRect: not the nearest integer");
    if (std::fabs(error) == 0.5) {
        check(std::fabs(static_cast<double>(out)) > std::fabs(value), "a half not rounded away");
    }
}

void checkConverted(std::int32_t in, float out) {
    const double error = static_cast<double>(out) - static_cast<double>(in);
    if (withinExactRange(in)) return check(error == 0.0, "transferToMRectF: not exact");
    // Floats below 2^31 are 128 apart at most, so the nearest is at most 64 away.
    check(std::fabs(error) <= 64.0, "transferToMRectF: not the nearest float");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    installFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    in.byte();                       // the type selector: both directions run on every input
    readLoggerSettings(in).apply();  // the conversions log nothing either way
    const MRectF floats = in.rect<MRectF>();
    const MRect ints = in.rect<MRect>();

    const MRect rounded = transferToMRect(floats);
    checkRounded(floats.x, rounded.x);
    checkRounded(floats.y, rounded.y);
    checkRounded(floats.w, rounded.w);
    checkRounded(floats.h, rounded.h);

    const MRectF converted = transferToMRectF(ints);
    checkConverted(ints.x, converted.x);
    checkConverted(ints.y, converted.y);
    checkConverted(ints.w, converted.w);
    checkConverted(ints.h, converted.h);

    if (withinExactRange(ints.x) && withinExactRange(ints.y) && withinExactRange(ints.w) &&
        withinExactRange(ints.h)) {
        check(bitIdentical(transferToMRect(converted), ints), "round trip within 2^24 changed");
    }
    kEveryGateClosed.apply();
    return 0;
}
