/*
 * Compares crops by the bytes of their four doubles; the text form takes no part.
 */
#include "RunRecord.h"

#include <cstring>

namespace zyrcam::croputil {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool CropValue::sameAs(const CropValue& other) const {
    return sameBits(x, other.x) && sameBits(y, other.y) && sameBits(w, other.w) &&
           sameBits(h, other.h);
}

}  // namespace zyrcam::croputil
