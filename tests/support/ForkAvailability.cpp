/*
 * Decides from one environment variable, read afresh on each call, whether tests may fork.
 */
#include "ForkAvailability.h"

#include <cstdlib>
#include <cstring>

namespace zyrcam::test {

bool forkAvailable() {
    const char* value = std::getenv(kNoForkVariable);
    return value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0;
}

}  // namespace zyrcam::test
