// Every operation of the library, as cases the suites that go over all of them share: the
// concurrency test, the fault-injection and allocation-failure sweeps, the common-case cost test.
// A case is one call of one operation on one crop, with what it is expected to do to the crop.
// Each operation has cases reaching each of its log sites (warnings, debug lines, errors, fatal
// requests) and each path that changes nothing; OperationCatalogueTest checks that every operation
// the library exports has a case on each rectangle type it takes, and that each case does to its
// crop what it says.
#ifndef ZYRCAM_TESTS_OPERATION_CATALOGUE_H
#define ZYRCAM_TESTS_OPERATION_CATALOGUE_H

#include <croputils/CropUtils.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zyrcam::test {

// Android log, plain and detailed logger forms; every gate open.
inline constexpr std::uint32_t kEveryOutput = 0x43;
inline constexpr std::uint32_t kEveryLevel = 0xFFFFFFFF;

enum class OperationKind { Conversion, TextForm, KeyName, Correction, Transform };

// What the call does to its crop.
enum class CropEffect {
    Keeps,              // leaves it as it was, warning of nothing (a transform may log an error)
    KeepsWithAWarning,  // leaves it as it was, and warns that it cannot correct it
    Changes,            // changes it and returns
    EndsProcess,        // asserts
};

// What a call returns besides the crop. Building it allocates nothing, so that the allocations a
// call makes are the library's.
struct Returned {
    std::string text;       // a text form or key name (the library's own string); "true"/"false"
    NSCam::MRect rect{};    // a conversion to MRect
    NSCam::MRectF rectF{};  // a conversion to MRectF
};

template <typename T>
struct OperationCase {
    std::string name;       // what a failing check names the case by
    const char* operation;  // the library function called, as exported
    int parameters;         // its parameter count, which tells refineTgCrop's two forms apart
    OperationKind kind;
    CropEffect effect;
    T crop;
    // Calls the operation on `crop`, and gives what it returns.
    std::function<Returned(T&)> call;
};

// The exact value of a rectangle: fields as their bit patterns.
inline std::string bitsText(const NSCam::MRect& rect) {
    return "MRect " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
           std::to_string(rect.w) + " " + std::to_string(rect.h);
}

inline std::string bitsText(const NSCam::MRectF& rect) {
    std::string text = "MRectF";
    for (const float field : {rect.x, rect.y, rect.w, rect.h}) {
        std::uint32_t bits;
        std::memcpy(&bits, &field, sizeof(bits));
        text += " " + std::to_string(bits);
    }
    return text;
}

// Everything a call returned, exactly.
inline std::string describe(const Returned& r) {
    return r.text + " " + bitsText(r.rect) + " " + bitsText(r.rectF);
}

namespace catalogue {

inline Returned returnedText(std::string text) {
    Returned r;
    r.text = std::move(text);
    return r;
}

const NSCam::MSize kMaxSize{1920, 1080};
const NSCam::MSize kLargeMaxSize{4000, 3000};
const NSCam::MSize kMinSize{640, 480};
inline constexpr const char* kCaller = "CatalogueCaller";

// 4:3 like kMinSize, inside kMaxSize and exactly the scaled minimum at bin 2: no correction
// changes it.
inline constexpr NSCam::MRect kSettledCrop{320, 60, 1280, 960};

template <typename T>
T rect(float x, float y, float w, float h) {
    using Field = decltype(T::x);
    return T{static_cast<Field>(x), static_cast<Field>(y), static_cast<Field>(w),
             static_cast<Field>(h)};
}

}  // namespace catalogue

// Every case on rectangles of type T. The conversions take and give both types: each type's list
// holds those whose argument is of that type.
template <typename T>
std::vector<OperationCase<T>> everyOperation() {
    namespace CropUtils = NSCam::Feature::CropUtils;
    using namespace catalogue;
    using NSCam::MRect;
    using NSCam::MRectF;
    using NSCam::MSize;
    using K = OperationKind;
    using E = CropEffect;
    constexpr bool kFloat = std::is_same_v<T, MRectF>;

    std::vector<OperationCase<T>> cases;
    const auto add = [&cases](std::string name, const char* operation, int parameters, K kind,
                              E effect, T crop, std::function<Returned(T&)> call) {
        cases.push_back(
                {std::move(name), operation, parameters, kind, effect, crop, std::move(call)});
    };
    // A correction or transform, which returns nothing.
    const auto correction = [&add](const char* operation, int parameters, const std::string& what,
                                   K kind, E effect, T crop, std::function<void(T&)> correct) {
        add(std::string(operation) + ", " + what, operation, parameters, kind, effect, crop,
            [correct](T& c) {
                correct(c);
                return Returned{};
            });
    };

    // ---- Conversions, text forms, key names ----
    if constexpr (kFloat) {
        add("transferToMRect", "transferToMRect", 1, K::Conversion, E::Keeps,
            MRectF{2.5f, -2.5f, 1e10f, -0.4f}, [](T& c) {
                Returned r;
                r.rect = CropUtils::transferToMRect(c);
                return r;
            });
        add("transferToMRect and back", "transferToMRect", 1, K::Conversion, E::Keeps,
            T{1, 2, 3, 4}, [](T& c) {
                c = CropUtils::transferToMRectF(CropUtils::transferToMRect(c));
                return Returned{};
            });
    } else {
        add("transferToMRectF", "transferToMRectF", 1, K::Conversion, E::Keeps,
            MRect{16777217, -3, 0, INT32_MIN}, [](T& c) {
                Returned r;
                r.rectF = CropUtils::transferToMRectF(c);
                return r;
            });
        add("transferToMRectF and back", "transferToMRectF", 1, K::Conversion, E::Keeps,
            T{1, 2, 3, 4}, [](T& c) {
                c = CropUtils::transferToMRect(CropUtils::transferToMRectF(c));
                return Returned{};
            });
    }
    add("toString", "toString", 1, K::TextForm, E::Keeps, rect<T>(-1.5f, 2.25f, 3, 4),
        [](T& c) { return returnedText(CropUtils::toString(c)); });
    add("toString, a frame", "toString", 1, K::TextForm, E::Keeps, T{-1, 2, 1920, 1080},
        [](T& c) { return returnedText(CropUtils::toString(c)); });
    for (const std::int32_t precision : {-1, 0, 3, 100}) {
        add("toStringWPrecision " + std::to_string(precision), "toStringWPrecision", 2, K::TextForm,
            E::Keeps, rect<T>(1.0f / 3, -2.5f, 1920, 1080), [precision](T& c) {
                return returnedText(CropUtils::toStringWPrecision(c, precision));
            });
    }
    add("toStringWPrecision 3, a frame", "toStringWPrecision", 2, K::TextForm, E::Keeps,
        T{-1, 2, 1920, 1080},
        [](T& c) { return returnedText(CropUtils::toStringWPrecision(c, 3)); });
    for (const std::int32_t key : {0, 2, 5, 9, 10, -1}) {
        add("getCropFeatureKeyName " + std::to_string(key), "getCropFeatureKeyName", 1, K::KeyName,
            E::Keeps, T{}, [key](T&) {
                return returnedText(CropUtils::getCropFeatureKeyName(
                        static_cast<CropUtils::CropFeatureKey>(key)));
            });
    }

    // ---- Corrections ----
    const auto outOfBound = [](MSize max) {
        return [max](T& c) { CropUtils::refineOutOfBound(0, 0, max, c); };
    };
    const char* const kOutOfBound = "refineOutOfBound";
    correction(kOutOfBound, 4, "inside", K::Correction, E::Keeps, rect<T>(0, 0, 4000, 3000),
               outOfBound(kLargeMaxSize));
    correction(kOutOfBound, 4, "corner", K::Correction, E::Changes, rect<T>(-10, -20, 640, 480),
               outOfBound(kLargeMaxSize));
    correction(kOutOfBound, 4, "far edge", K::Correction, E::Changes, rect<T>(3900, 2900, 640, 480),
               outOfBound(kLargeMaxSize));
    correction(kOutOfBound, 4, "small corner", K::Correction, E::Changes, T{-4, -2, 100, 50},
               outOfBound(kMaxSize));
    correction(kOutOfBound, 4, "corner and far edge", K::Correction, E::Changes,
               T{-10, 1050, 100, 50}, outOfBound(kMaxSize));

    const auto maxSize = [](std::int32_t sensorMode, MSize max) {
        return [sensorMode, max](T& c) {
            CropUtils::refineCropFromSensorMaxSize(0, sensorMode, max, c);
        };
    };
    const char* const kMaxFit = "refineCropFromSensorMaxSize";
    correction(kMaxFit, 4, "fits", K::Correction, E::Keeps, rect<T>(10, 10, 4000, 3000),
               maxSize(1, kLargeMaxSize));
    correction(kMaxFit, 4, "wide", K::Correction, E::Changes, rect<T>(0, 0, 8000, 3000),
               maxSize(1, kLargeMaxSize));
    correction(kMaxFit, 4, "zero height", K::Correction, E::Changes, rect<T>(0, 0, 5000, 0),
               maxSize(1, kLargeMaxSize));
    correction(kMaxFit, 4, "4K into 1080p", K::Correction, E::Changes, T{0, 0, 3840, 2160},
               maxSize(0, kMaxSize));
    correction(kMaxFit, 4, "4000x3000 into 1080p", K::Correction, E::Changes, T{0, 0, 4000, 3000},
               maxSize(0, kMaxSize));

    const auto aspect = [](MSize refer) {
        return [refer](T& c) { CropUtils::refineCropFromAspectRatio(0, refer, c, 0.1f); };
    };
    const char* const kAspect = "refineCropFromAspectRatio";
    correction(kAspect, 4, "tall", K::Correction, E::Changes, rect<T>(0, 0, 1000, 1000),
               aspect({1920, 1080}));
    correction(kAspect, 4, "wide", K::Correction, E::Changes, rect<T>(5, 7, 1921, 500),
               aspect({4, 3}));
    correction(kAspect, 4, "16:9 to 4:3", K::Correction, E::Changes, T{0, 0, 1920, 1080},
               aspect(kMinSize));
    correction(kAspect, 4, "zero reference width", K::Correction, E::KeepsWithAWarning,
               rect<T>(0, 0, 10, 10), aspect({0, 3}));
    correction(kAspect, 4, "zero reference width, 16:9", K::Correction, E::KeepsWithAWarning,
               T{0, 0, 1920, 1080}, aspect({0, 9}));
    correction(kAspect, 4, "zero reference width, 640x480 at 0", K::Correction,
               E::KeepsWithAWarning, T{0, 0, 1920, 1080}, aspect({0, 480}));

    const auto p1 = [](MSize max, std::int32_t binNum, MSize minSize) {
        return [max, binNum, minSize](T& c) {
            CropUtils::refineCropFromP1MinSize(0, 0, max, binNum, minSize, c, kCaller);
        };
    };
    const char* const kP1 = "refineCropFromP1MinSize";
    correction(kP1, 7, "large enough", K::Correction, E::Keeps, rect<T>(0, 0, 1280, 960),
               p1(kLargeMaxSize, 2, {640, 480}));
    correction(kP1, 7, "enlarged", K::Correction, E::Changes, rect<T>(0, 0, 100, 100),
               p1(kLargeMaxSize, 3, {333, 250}));
    correction(kP1, 7, "320x240 enlarged", K::Correction, E::Changes, T{0, 0, 320, 240},
               p1(kMaxSize, 1, kMinSize));
    correction(kP1, 7, "100x100 enlarged", K::Correction, E::Changes, T{5, 5, 100, 100},
               p1(kMaxSize, 1, kMinSize));
    correction(kP1, 7, "binNum 0", K::Correction, E::EndsProcess, rect<T>(0, 0, 100, 100),
               p1(kLargeMaxSize, 0, {640, 480}));
    correction(kP1, 7, "binNum 0, 640x480", K::Correction, E::EndsProcess, T{0, 0, 640, 480},
               p1(kMaxSize, 0, kMinSize));
    correction(kP1, 7, "zero minimum", K::Correction, E::EndsProcess, rect<T>(0, 0, 100, 100),
               p1(kLargeMaxSize, 1, {0, 480}));
    correction(kP1, 7, "zero minimum, 640x480", K::Correction, E::EndsProcess, T{0, 0, 640, 480},
               p1(kMaxSize, 1, {0, 480}));
    correction(kP1, 7, "negative corner", K::Correction, E::EndsProcess, rect<T>(-4, 0, 5000, 5000),
               p1(kLargeMaxSize, 1, {640, 480}));
    correction(kP1, 7, "negative corner, 640x480", K::Correction, E::EndsProcess,
               T{-8, 0, 640, 480}, p1(kMaxSize, 1, kMinSize));

    const auto tgFull = [](MSize max, std::int32_t binNum, MSize minSize) {
        return [max, binNum, minSize](T& c) {
            CropUtils::refineTgCrop(0, 0, max, binNum, minSize, c, kCaller);
        };
    };
    const auto tgShort = [](MSize max) {
        return [max](T& c) { CropUtils::refineTgCrop(0, 0, max, c, kCaller); };
    };
    const char* const kTg = "refineTgCrop";
    correction(kTg, 7, "full", K::Correction, E::Changes, rect<T>(-100, 50, 6000, 2000),
               tgFull(kLargeMaxSize, 1, {1600, 1200}));
    correction(kTg, 7, "full, 5000x3000", K::Correction, E::Changes, T{-100, -100, 5000, 3000},
               tgFull(kMaxSize, 1, kMinSize));
    correction(kTg, 7, "full, 4000x2000", K::Correction, E::Changes, T{-100, -100, 4000, 2000},
               tgFull(kMaxSize, 1, kMinSize));
    correction(kTg, 7, "full, into a negative corner", K::Correction, E::EndsProcess,
               T{0, 0, 100, 100}, tgFull(MSize{50, 50}, 1, kMinSize));
    correction(kTg, 5, "short", K::Correction, E::Changes, rect<T>(-100, 50, 6000, 2000),
               tgShort(kLargeMaxSize));
    correction(kTg, 5, "short, 5000x3000", K::Correction, E::Changes, T{-100, -100, 5000, 3000},
               tgShort(kMaxSize));
    correction(kTg, 5, "short, 4000x2000", K::Correction, E::Changes, T{-100, -100, 4000, 2000},
               tgShort(kMaxSize));

    // The settled crop, through each correction and both pipeline forms.
    const T settled{kSettledCrop.x, kSettledCrop.y, kSettledCrop.w, kSettledCrop.h};
    correction(kAspect, 4, "settled", K::Correction, E::Keeps, settled, aspect(kMinSize));
    correction(kMaxFit, 4, "settled", K::Correction, E::Keeps, settled, maxSize(0, kMaxSize));
    correction(kOutOfBound, 4, "settled", K::Correction, E::Keeps, settled, outOfBound(kMaxSize));
    correction(kP1, 7, "settled", K::Correction, E::Keeps, settled, p1(kMaxSize, 2, kMinSize));
    correction(kTg, 7, "full, settled", K::Correction, E::Keeps, settled,
               tgFull(kMaxSize, 2, kMinSize));
    correction(kTg, 5, "short, settled", K::Correction, E::Keeps, settled, tgShort(kMaxSize));

    // ---- Transforms, through the stand-in's sensor geometry ----
    const auto tgDomain = [&correction](std::int32_t sensorId, std::int32_t mode, E effect,
                                        T crop) {
        correction("transformTgDomain", 3,
                   "sensor " + std::to_string(sensorId) + " mode " + std::to_string(mode) + ", " +
                           bitsText(crop),
                   K::Transform, effect, crop,
                   [sensorId, mode](T& c) { CropUtils::transformTgDomain(sensorId, mode, c); });
    };
    // Sensor 0 maps modes 1 and 2; sensor 7 is not in the geometry.
    for (const std::int32_t sensorId : {0, 7}) {
        for (const std::int32_t mode : {0, 1, 2, 99}) {
            const bool maps = sensorId == 0 && (mode == 1 || mode == 2);
            tgDomain(sensorId, mode, maps ? E::Changes : E::Keeps,
                     rect<T>(100.5f, 200.25f, 1920, 1080));
        }
    }
    tgDomain(0, 2, E::Changes, T{100, 100, 400, 300});
    tgDomain(-77, 2, E::Keeps, T{100, 100, 400, 300});

    const auto otherDomain = [&add](std::int32_t sensorId, std::int32_t src, std::int32_t dst,
                                    E effect, T crop) {
        add("transformOtherTgDomainIfNeed " + std::to_string(sensorId) + " " + std::to_string(src) +
                    "->" + std::to_string(dst) + ", " + bitsText(crop),
            "transformOtherTgDomainIfNeed", 4, K::Transform, effect, crop,
            [sensorId, src, dst](T& c) {
                return returnedText(CropUtils::transformOtherTgDomainIfNeed(sensorId, src, dst, c)
                                            ? "true"
                                            : "false");
            });
    };
    for (const std::int32_t sensorId : {0, 7}) {
        for (const auto& [src, dst] :
             {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 2}, std::pair{0, 99}}) {
            const bool maps = sensorId == 0 && src != dst && dst != 99;
            otherDomain(sensorId, src, dst, maps ? E::Changes : E::Keeps,
                        rect<T>(10, 20, 1000, 750));
        }
    }
    otherDomain(0, 0, 2, E::Changes, T{100, 100, 400, 300});
    otherDomain(0, 0, 99, E::Keeps, T{100, 100, 400, 300});
    return cases;
}

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_OPERATION_CATALOGUE_H
