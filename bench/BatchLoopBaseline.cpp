// The C++ side of bench/python_batch.py: the same library calls over the same rows as the Python
// module's batch form, in a plain loop, timed. Reads the rows (N x 4 int32 or float32, native byte
// order) from a file and prints the best time per row over the repeats.
//
//   croputils_batch_baseline <call> <int32|float32> <rows file> <repeats>
#include <croputils/CropUtils.h>
#include <zyrcam/ulog/ULogger.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace cu = NSCam::Feature::CropUtils;

// The arguments bench/python_batch.py passes to the module.
constexpr MSize kMaxSize{4000, 3000};
constexpr MSize kMinSize{640, 480};
constexpr MSize kReferSize{4, 3};
constexpr float kTolerance = 0.1f;
const char* const kCaller = "bench";

// Calls `use` with the step of the named call, a lambda of its own type, so that the timed loop
// calls the library directly, as the module's batch loop does. False for an unknown name.
template <typename Rect, typename Use>
bool withStep(const std::string& call, Use use) {
    if (call == "out_of_bound") {
        use([](Rect& crop) { cu::refineOutOfBound(0, 0, kMaxSize, crop); });
    } else if (call == "sensor_max_size") {
        use([](Rect& crop) { cu::refineCropFromSensorMaxSize(0, 0, kMaxSize, crop); });
    } else if (call == "aspect_ratio") {
        use([](Rect& crop) { cu::refineCropFromAspectRatio(0, kReferSize, crop, kTolerance); });
    } else if (call == "p1_min_size") {
        use([](Rect& crop) { cu::refineCropFromP1MinSize(0, 0, kMaxSize, 1, kMinSize, crop, kCaller); });
    } else if (call == "tg_crop") {
        use([](Rect& crop) { cu::refineTgCrop(0, 0, kMaxSize, 1, kMinSize, crop, kCaller); });
    } else if (call == "tg_crop_short") {
        use([](Rect& crop) { cu::refineTgCrop(0, 0, kMaxSize, crop, kCaller); });
    } else {
        return false;
    }
    return true;
}

// One pass: each row copied into the result and corrected there, as the module's batch loop does.
template <typename Rect, typename Step>
double bestNanosecondsPerRow(const std::vector<Rect>& rows, int repeats, Step step) {
    std::vector<Rect> out(rows.size());
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out[i] = rows[i];
            step(out[i]);
        }
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(rows.size()));
    }
    return best;
}

template <typename Rect>
int run(const std::string& call, const std::string& path, int repeats) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && !file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    std::vector<Rect> rows(bytes.size() / sizeof(Rect));
    if (rows.empty() || bytes.size() % sizeof(Rect) != 0) {
        std::fprintf(stderr, "%s must hold whole rows of 16 bytes, and at least one\n", path.c_str());
        return 2;
    }
    std::memcpy(rows.data(), bytes.data(), bytes.size());
    double ns = 0;
    if (!withStep<Rect>(call, [&](auto step) { ns = bestNanosecondsPerRow(rows, repeats, step); })) {
        std::fprintf(stderr, "unknown call %s\n", call.c_str());
        return 2;
    }
    std::printf("%.3f\n", ns);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <call> <int32|float32> <rows file> <repeats>\n", argv[0]);
        return 2;
    }
    // The gate as the Python benchmark sets it: no output selected, so no line is formatted.
    NSCam::Utils::ULog::ULogger::sMode = 0;
    const std::string type = argv[2];
    const int repeats = std::max(1, std::atoi(argv[4]));
    if (type == "int32") return run<MRect>(argv[1], argv[3], repeats);
    if (type == "float32") return run<MRectF>(argv[1], argv[3], repeats);
    std::fprintf(stderr, "the row type must be int32 or float32, got %s\n", type.c_str());
    return 2;
}
