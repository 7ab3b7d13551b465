// transformTgDomain and transformOtherTgDomainIfNeed on any sensor, modes and crop: equal modes do
// nothing and say so; nothing depends on the log gates; nothing crashes.
#include <croputils/CropUtils.h>

#include <cstdint>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

using namespace NSCam::Feature::CropUtils;

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    const std::int32_t sensorId = in.int32();
    const std::int32_t srcMode = in.int32();
    const bool sameModes = (in.byte() & 1) != 0;
    const std::int32_t dstMode = sameModes ? srcMode : in.int32();
    const T original = in.rect<T>();

    T toTg = original;
    runWithBothGates(settings, toTg, [&](T& c) { transformTgDomain(sensorId, srcMode, c); });

    T other = original;
    runWithBothGates(settings, other, [&](T& c) {
        const bool applied = transformOtherTgDomainIfNeed(sensorId, srcMode, dstMode, c);
        check(applied == (srcMode != dstMode), "the flag is not 'the modes differ'");
    });
    if (srcMode == dstMode) check(bitIdentical(other, original), "equal modes changed the crop");
}

}  // namespace zyrcam::fuzz
