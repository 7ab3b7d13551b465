// The fast text forms against the C library's formatting: random bit patterns (NaN of both signs,
// infinities, -0.0, denormals, huge values) through snprintf("%f") / "%.*f" and random integers
// through "%d"; the allocation floor; and a global locale other than the classic one, which
// toStringWPrecision must follow exactly as a fresh stream does.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::Feature::CropUtils::toString;
using NSCam::Feature::CropUtils::toStringWPrecision;

float floatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Values whose text is hard to get right: signed zeros and NaNs, infinities, the denormal and
// normal limits, binary ties at the sixth decimal (2^-7 = 0.0078125), the largest integers.
std::vector<float> specialFloats() {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 floatFromBits(0x7F800001u),  // signalling NaN
                                 floatFromBits(0xFFC12345u),  // negative NaN with a payload
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 floatFromBits(0x007FFFFFu),  // largest denormal
                                 FLT_MIN,
                                 FLT_MAX,
                                 -FLT_MAX,
                                 0.0078125f,
                                 -0.0078125f,
                                 0.5f,
                                 2.5f,
                                 0.1f,
                                 1e-6f,
                                 5e-7f,
                                 4.9999997e-7f,
                                 16777216.0f,
                                 16777217.0f,
                                 2147483648.0f,
                                 1e10f,
                                 1920.4f};
    return values;
}

// Random bit patterns cover every exponent equally, NaNs and denormals included.
std::vector<float> randomFloats(std::size_t count) {
    std::mt19937 generator(20240611u);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::vector<float> values = specialFloats();
    while (values.size() < count) values.push_back(floatFromBits(bits(generator)));
    return values;
}

std::string printfText(const MRectF& r, int precision) {
    char buffer[1024];
    const int n =
            std::snprintf(buffer, sizeof(buffer), "{%.*f,%.*f-%.*fx%.*f}", precision,
                          static_cast<double>(r.x), precision, static_cast<double>(r.y), precision,
                          static_cast<double>(r.w), precision, static_cast<double>(r.h));
    return n >= 0 && static_cast<std::size_t>(n) < sizeof(buffer) ? std::string(buffer, n)
                                                                  : std::string("<too long>");
}

std::string printfText(const MRect& r) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof(buffer), "{%d,%d-%dx%d}", r.x, r.y, r.w, r.h);
    return std::string(buffer, n);
}

// Four consecutive values make one rectangle, so every value is a field once.
template <typename Check>
void forEachRect(const std::vector<float>& values, Check check) {
    for (std::size_t i = 0; i + 3 < values.size(); ++i) {
        check(MRectF{values[i], values[i + 1], values[i + 2], values[i + 3]});
    }
}

TEST(TextFormsAgainstPrintfTest, FloatToStringIsPrintfF) {
    int failures = 0;
    forEachRect(randomFloats(200000), [&failures](const MRectF& r) {
        const std::string expected = printfText(r, 6);
        if (toString(r) != expected && ++failures <= 10) {
            ADD_FAILURE() << "toString " << toString(r) << " vs printf " << expected;
        }
    });
    EXPECT_EQ(failures, 0);
}

TEST(TextFormsAgainstPrintfTest, FloatWithPrecisionIsPrintfPrecisionF) {
    // 64 is the last precision written in the stack buffer and 65 the first through a stream;
    // past 149 the zeros beyond a float's exact digits are appended to finite fields only, and
    // nan and inf stay as printf writes them; a negative precision means six.
    const int precisions[] = {-1, -7, 0, 1, 2, 3, 5, 6, 7, 9, 12, 17, 25, 40, 63, 64, 65, 100, 150};
    const std::vector<float> values = randomFloats(20000);
    for (const int precision : precisions) {
        SCOPED_TRACE(precision);
        int failures = 0;
        forEachRect(values, [&](const MRectF& r) {
            const std::string expected = printfText(r, precision < 0 ? 6 : precision);
            const std::string actual = toStringWPrecision(r, precision);
            if (actual != expected && ++failures <= 5) {
                ADD_FAILURE() << "toStringWPrecision " << actual << " vs printf " << expected;
            }
        });
        EXPECT_EQ(failures, 0);
    }
}

// Ties of the decimal rounding: a float whose value times 10^p ends in exactly .5 is m / 2^(p+1)
// with m odd; it must round to the even neighbour, and the floats one ulp on either side of it
// away from it. Random odd m of every size, both signs, at every precision the integer writer
// covers and the first two past it; beside them random magnitudes of crop coordinates.
TEST(TextFormsAgainstPrintfTest, TiesAndTheirNeighboursRoundAsPrintfDoes) {
    std::mt19937 generator(15u);
    std::uniform_int_distribution<std::uint32_t> numerators(0, (1u << 23) - 1);
    std::uniform_int_distribution<int> magnitudes(-30, 40);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int precision = 0; precision <= 14; ++precision) {
        SCOPED_TRACE(precision);
        std::vector<float> values;
        for (int i = 0; i < 3000; ++i) {
            const float tie =
                    std::ldexp(static_cast<float>(2 * numerators(generator) + 1), -(precision + 1));
            std::uint32_t bits;
            std::memcpy(&bits, &tie, sizeof(bits));
            bits |= (generator() & 1u) << 31;
            for (const std::uint32_t neighbour : {bits - 1, bits, bits + 1}) {
                values.push_back(floatFromBits(neighbour));
            }
            values.push_back(std::ldexp(unit(generator), magnitudes(generator)));
        }
        int failures = 0;
        forEachRect(values, [&](const MRectF& r) {
            const std::string expected = printfText(r, precision);
            const std::string actual = toStringWPrecision(r, precision);
            if (actual != expected && ++failures <= 5) {
                ADD_FAILURE() << "toStringWPrecision " << actual << " vs printf " << expected;
            }
        });
        EXPECT_EQ(failures, 0);
    }
}

TEST(TextFormsAgainstPrintfTest, IntegerToStringIsPrintfD) {
    std::mt19937 generator(7u);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    // Every digit count and sign at its edges, then random values of every magnitude.
    std::vector<std::int32_t> values = {std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()};
    for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
        for (const std::int64_t v : {power - 1, power, power + 1}) {
            values.push_back(static_cast<std::int32_t>(v));
            values.push_back(static_cast<std::int32_t>(-v));
        }
    }
    while (values.size() < 100000) {
        const std::int32_t v = any(generator);
        values.push_back(v >> (generator() % 32));  // spread the magnitudes evenly over 0..2^31
    }
    for (std::size_t i = 0; i + 3 < values.size(); ++i) {
        const MRect r{values[i], values[i + 1], values[i + 2], values[i + 3]};
        const std::string expected = printfText(r);
        ASSERT_EQ(toString(r), expected);
        ASSERT_EQ(toStringWPrecision(r, static_cast<std::int32_t>(i % 9) - 1), expected);
    }
}

TEST(TextFormsAgainstPrintfTest, TextFormsAllocateOnlyTheStringThatOutgrowsItsInlineBuffer) {
    const std::size_t inlineCapacity = std::string().capacity();
    const MRect rects[] = {{0, 0, 1920, 1080},
                           {320, 180, 1280, 720},
                           {0, 0, 0, 0},
                           {-2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647}};
    for (const MRect& r : rects) {
        SCOPED_TRACE(printfText(r));
        for (const bool withPrecision : {false, true}) {
            const zyrcam::test::AllocationScope scope;
            const std::string text = withPrecision ? toStringWPrecision(r, 2) : toString(r);
            EXPECT_EQ(scope.count(), text.size() > inlineCapacity ? 1u : 0u);
        }
    }
    // Precision 0 gives "{0,0-1280x720}", which still fits; the others do not.
    const MRectF floatRect{0.5f, 0.25f, 1279.5f, 719.75f};
    for (const int precision : {-1, 0, 2, 6, 64}) {
        SCOPED_TRACE(precision);
        const zyrcam::test::AllocationScope scope;
        const std::string text =
                precision < 0 ? toString(floatRect) : toStringWPrecision(floatRect, precision);
        EXPECT_EQ(scope.count(), text.size() > inlineCapacity ? 1u : 0u) << text;
    }
}

// ---- Global locale ------------------------------------------------------------------------------

// A decimal comma and groups of three digits behind a '.', as many European locales write them.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Installs a global locale for one test and puts the classic one back afterwards.
class ScopedGlobalLocale {
public:
    explicit ScopedGlobalLocale(const std::locale& locale) { std::locale::global(locale); }
    ~ScopedGlobalLocale() { std::locale::global(std::locale::classic()); }
    ScopedGlobalLocale(const ScopedGlobalLocale&) = delete;
    ScopedGlobalLocale& operator=(const ScopedGlobalLocale&) = delete;
};

template <typename Rect>
std::string freshStreamText(const Rect& r, int precision) {
    std::ostringstream stream;
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(precision);
    stream << '{' << r.x << ',' << r.y << '-' << r.w << 'x' << r.h << '}';
    return stream.str();
}

void expectStreamTextUnderGlobalLocale() {
    const MRectF floatRects[] = {{1234.5f, -0.25f, 1920.0f, 1080.0f},
                                 {-0.0f, 1e7f, 3.14159f, 0.0f}};
    const MRect intRects[] = {{0, 0, 1920, 1080}, {-1234567, 8, 4000, 3000}};
    for (const int precision : {-1, 0, 2, 6, 64, 65}) {
        SCOPED_TRACE(precision);
        for (const MRectF& r : floatRects) {
            EXPECT_EQ(toStringWPrecision(r, precision), freshStreamText(r, precision));
        }
        for (const MRect& r : intRects) {
            EXPECT_EQ(toStringWPrecision(r, precision), freshStreamText(r, precision));
        }
    }
    // toString is printf's "%f" and the plain decimal integers, whatever the locale.
    EXPECT_EQ(toString(MRectF{1234.5f, -0.25f, 1920.0f, 1080.0f}),
              "{1234.500000,-0.250000-1920.000000x1080.000000}");
    EXPECT_EQ(toString(MRect{-1234567, 8, 4000, 3000}), "{-1234567,8-4000x3000}");
}

TEST(TextFormsAgainstPrintfTest, WithPrecisionFollowsAGlobalLocaleWithDecimalComma) {
    const ScopedGlobalLocale global(std::locale(std::locale::classic(), new CommaNumpunct));
    EXPECT_EQ(toStringWPrecision(MRectF{1234.5f, 0.0f, 1920.0f, 1080.0f}, 1),
              "{1.234,5,0,0-1.920,0x1.080,0}");
    EXPECT_EQ(toStringWPrecision(MRect{0, 0, 1920, 1080}, 0), "{0,0-1.920x1.080}");
    expectStreamTextUnderGlobalLocale();
}

TEST(TextFormsAgainstPrintfTest, WithPrecisionFollowsAnInstalledGermanLocale) {
    std::locale german;
    try {
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (Debian: locales-all)";
    }
    const ScopedGlobalLocale global(german);
    EXPECT_EQ(toStringWPrecision(MRectF{0.5f, 0.0f, 0.0f, 0.0f}, 1), "{0,5,0,0-0,0x0,0}");
    expectStreamTextUnderGlobalLocale();
}

// The switcher changes the global locale, then waits until a whole text was written after the
// change, so that every switch is seen and both texts come out; the texts written while a switch
// happens must still be one of the two.
TEST(TextFormsAgainstPrintfTest, WithPrecisionIsOneOfTheTwoTextsWhileAnotherThreadSwitchesLocale) {
    const std::locale comma(std::locale::classic(), new CommaNumpunct);
    const MRectF r{1234.5f, 0.0f, 1920.0f, 1080.0f};
    const std::string classicText = "{1234.5,0.0-1920.0x1080.0}";
    const std::string commaText = "{1.234,5,0,0-1.920,0x1.080,0}";
    constexpr int kSwitches = 200;
    std::atomic<long> texts{0};
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        for (int i = 0; i < kSwitches; ++i) {
            std::locale::global(i % 2 == 0 ? comma : std::locale::classic());
            // The text being written may have begun before the switch; the one after it began
            // after.
            const long seen = texts.load();
            while (texts.load() < seen + 2) std::this_thread::yield();
        }
        done = true;
    });
    int classicSeen = 0;
    int commaSeen = 0;
    int mismatches = 0;
    while (!done) {
        const std::string text = toStringWPrecision(r, 1);
        if (text == classicText) {
            ++classicSeen;
        } else if (text == commaText) {
            ++commaSeen;
        } else {
            ++mismatches;
        }
        ++texts;
    }
    switcher.join();
    std::locale::global(std::locale::classic());
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(classicSeen, 0);
    EXPECT_GT(commaSeen, 0);
    EXPECT_EQ(toStringWPrecision(r, 1), classicText);
}

}  // namespace
