// refineCropFromP1MinSize: the process ends exactly for binNum < 1, a zero minimum dimension or a
// negative corner (caught through the throwing aborter); a crop large enough is left
// bit-identical.
#include <croputils/CropUtils.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzMain.h"

namespace zyrcam::fuzz {

namespace {

bool cornerNegative(const NSCam::MRect& c) { return c.x < 0 || c.y < 0; }
// A float corner is judged after rounding: -0.4 becomes -0.0 and passes, -0.5 becomes -1 and
// counts as negative, and NaN compares false.
bool cornerNegative(const NSCam::MRectF& c) {
    return std::round(c.x) < 0.0f || std::round(c.y) < 0.0f;
}

// Multiplies as unsigned because signed overflow is undefined; the product wraps modulo 2^32, so
// 65536 * 65536 gives 0.
std::int32_t wrappingProduct(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings) {
    // The order of these reads is the input layout; changing it gives existing corpus inputs
    // another meaning.
    const std::int32_t sensorId = in.int32();
    const std::int32_t sensorMode = in.int32();
    const NSCam::MSize refSize = in.size();
    const std::int32_t binNum = in.int32();
    const NSCam::MSize minSize = in.size();
    const T original = in.rect<T>();
    const std::string callerName = "fuzz-" + std::to_string(in.byte());

    T crop = original;
    const std::optional<std::string> end = runWithBothGates(settings, crop, [&](T& c) {
        NSCam::Feature::CropUtils::refineCropFromP1MinSize(sensorId, sensorMode, refSize, binNum,
                                                           minSize, c, callerName.c_str());
    });

    // Negative minimum dimensions are not refused here; they go on to the checks below.
    const bool badRequest = binNum < 1 || minSize.w == 0 || minSize.h == 0;
    if (badRequest) {
        check(end.has_value(), "a request with binNum < 1 or a zero minimum returned");
        check(bitIdentical(crop, original), "a refused request changed the crop");
        return;
    }
    // Tests the corner of the crop as the operation left it, not of the original, and in both
    // directions.
    check(end.has_value() == cornerNegative(crop), "ended the process iff the corner is negative");
    if (end) {
        check(end->find(callerName) != std::string::npos, "the assertion does not name the caller");
    }
    using Field = decltype(crop.w);
    const Field minW = static_cast<Field>(wrappingProduct(minSize.w, binNum));
    const Field minH = static_cast<Field>(wrappingProduct(minSize.h, binNum));
    // The negated form matters for NaN: a NaN side makes its comparison false, so it counts as
    // large enough, which `>=` would not give.
    if (!(original.w < minW || original.h < minH)) {
        check(bitIdentical(crop, original), "a crop large enough was changed");
    }
}

}  // namespace zyrcam::fuzz
