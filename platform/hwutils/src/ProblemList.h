// The problems found in one sensor-geometry source, each one line naming the source and where in
// it. The first kMaxListedProblems are kept in full and the rest only counted, so that a file with
// a million bad sensors costs neither a million lines nor the memory for them.
#ifndef ZYRCAM_HWUTILS_PROBLEM_LIST_H
#define ZYRCAM_HWUTILS_PROBLEM_LIST_H

#include <zyrcam/hwutils/SensorGeometry.h>

#include <cstddef>
#include <string>

namespace NSCamHW {

inline constexpr std::size_t kMaxListedProblems = 50;

class ProblemList {
public:
    // Problems go into table.problems, under table.source shown escaped.
    explicit ProblemList(SensorGeometryTable& table);

    void add(const std::string& where, const std::string& what);
    // Whether a problem added now would be listed; callers may skip building its text otherwise.
    bool listing() const;
    // Forgets every problem so far (a source that turns out unreadable is one problem, not many).
    void clear();
    // Adds the "and N more problems" line when some were not listed.
    void finish();

private:
    SensorGeometryTable& mTable;
    std::string mShownSource;
};

}  // namespace NSCamHW

#endif  // ZYRCAM_HWUTILS_PROBLEM_LIST_H
