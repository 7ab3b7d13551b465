// The entry points of a correction's fuzz target: reads the type selector and the logger's
// settings, then hands the rest of the input to fuzzOperation<MRect> or fuzzOperation<MRectF>,
// which the target defines.
#ifndef ZYRCAM_FUZZ_FUZZ_MAIN_H
#define ZYRCAM_FUZZ_FUZZ_MAIN_H

#include "FuzzSupport.h"

namespace zyrcam::fuzz {

template <typename T>
void fuzzOperation(FuzzInput& in, const LoggerSettings& settings);

}  // namespace zyrcam::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zyrcam::fuzz::installFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zyrcam::fuzz::FuzzInput in(data, size);
    const bool useFloat = (in.byte() & 1) != 0;
    const zyrcam::fuzz::LoggerSettings settings = zyrcam::fuzz::readLoggerSettings(in);
    if (useFloat) {
        zyrcam::fuzz::fuzzOperation<NSCam::MRectF>(in, settings);
    } else {
        zyrcam::fuzz::fuzzOperation<NSCam::MRect>(in, settings);
    }
    return 0;
}

#endif  // ZYRCAM_FUZZ_FUZZ_MAIN_H
