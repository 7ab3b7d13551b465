/*
 * Formats problems as "source: where: what" lines kept in the caller's table, which also holds the
 * count of those past the cap.
 */
#include "ProblemList.h"

#include <zyrcam/platform/ShownText.h>

#include <climits>

namespace NSCamHW {

namespace {

// A path is shown in full (up to PATH_MAX), with only its control characters escaped.
constexpr std::size_t kShownSourceCharacters = PATH_MAX;

}  // namespace

// The source is escaped once, here, so table.source must be set beforehand.
ProblemList::ProblemList(SensorGeometryTable& table)
    : mTable(table), mShownSource(zyrcam::platform::shownText(table.source, kShownSourceCharacters)) {}

bool ProblemList::listing() const { return mTable.problems.size() < kMaxListedProblems; }

void ProblemList::add(const std::string& where, const std::string& what) {
    if (!listing()) {
        // Neither text is read here, so callers may pass an empty one.
        ++mTable.unlistedProblems;
        return;
    }
    mTable.problems.push_back(where.empty() ? mShownSource + ": " + what
                                            : mShownSource + ": " + where + ": " + what);
}

void ProblemList::clear() {
    mTable.problems.clear();
    mTable.unlistedProblems = 0;
}

// Call once, last: 53 problems give 50 lines plus "and 3 more"; a second call would repeat that
// line.
void ProblemList::finish() {
    if (mTable.unlistedProblems == 0) return;
    mTable.problems.push_back(mShownSource + ": and " + std::to_string(mTable.unlistedProblems) +
                              " more problem(s), not listed");
}

}  // namespace NSCamHW
