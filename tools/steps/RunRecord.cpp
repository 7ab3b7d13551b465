#include "RunRecord.h"

#include <cstring>

namespace zyrcam::croputil {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace zyrcam::croputil
