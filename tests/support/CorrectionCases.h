// The corrections the allocation-failure tests run under a fault, with every log output open: one
// call of each correction on a crop it changes, so that every warning and the debug line are
// issued, and the impossible requests, each of which ends through the assertion.
#ifndef ZYRCAM_TESTS_CORRECTION_CASES_H
#define ZYRCAM_TESTS_CORRECTION_CASES_H

#include <croputils/CropUtils.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zyrcam::test {

// Android log, plain and detailed logger forms; every gate open.
inline constexpr std::uint32_t kEveryOutput = 0x43;
inline constexpr std::uint32_t kEveryLevel = 0xFFFFFFFF;

namespace correctioncases {

const NSCam::MSize kMaxSize{1920, 1080};
const NSCam::MSize kMinSize{640, 480};
inline constexpr const char* kCaller = "FaultCaller";

}  // namespace correctioncases

template <typename T>
struct CorrectionCase {
    const char* name;  // what a failing check names the case by
    T crop;
    std::function<void(T&)> correct;
};

// Each correction and both pipeline forms on a crop that each changes.
template <typename T>
std::vector<CorrectionCase<T>> changingCorrections() {
    namespace CropUtils = NSCam::Feature::CropUtils;
    using namespace correctioncases;
    return {
            {"refineOutOfBound", T{-4, -2, 100, 50},
             [](T& c) { CropUtils::refineOutOfBound(0, 0, kMaxSize, c); }},
            {"refineCropFromSensorMaxSize", T{0, 0, 3840, 2160},
             [](T& c) { CropUtils::refineCropFromSensorMaxSize(0, 0, kMaxSize, c); }},
            {"refineCropFromAspectRatio", T{0, 0, 1920, 1080},
             [](T& c) { CropUtils::refineCropFromAspectRatio(0, kMinSize, c, 0.1f); }},
            {"refineCropFromP1MinSize", T{0, 0, 320, 240},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, c, kCaller);
             }},
            {"refineTgCrop", T{-100, -100, 5000, 3000},
             [](T& c) { CropUtils::refineTgCrop(0, 0, kMaxSize, 1, kMinSize, c, kCaller); }},
            {"refineTgCrop short", T{-100, -100, 5000, 3000},
             [](T& c) { CropUtils::refineTgCrop(0, 0, kMaxSize, c, kCaller); }},
    };
}

// Requests the corrections cannot meet: each ends through the assertion.
template <typename T>
std::vector<CorrectionCase<T>> impossibleRequests() {
    namespace CropUtils = NSCam::Feature::CropUtils;
    using namespace correctioncases;
    return {
            {"binNum 0", T{0, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 0, kMinSize, c, kCaller);
             }},
            {"minSize 0", T{0, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, NSCam::MSize{0, 480}, c,
                                                    kCaller);
             }},
            {"negative corner", T{-8, 0, 640, 480},
             [](T& c) {
                 CropUtils::refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, c, kCaller);
             }},
            {"refineTgCrop into a negative corner", T{0, 0, 100, 100},
             [](T& c) {
                 CropUtils::refineTgCrop(0, 0, NSCam::MSize{50, 50}, 1, kMinSize, c, kCaller);
             }},
    };
}

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_CORRECTION_CASES_H
