// croputil: runs the crop utilities library on a crop given on the command line.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Croputil.h"
#include "ExitStatus.h"
#include "ProcessGuards.h"

namespace {

// Before every other initialisation of the executable (the option parser's static objects
// allocate), so that running out of memory there ends with status 4 too.
struct EndWithStatusFourFromTheStart {
    EndWithStatusFourFromTheStart() { zyrcam::croputil::endWithStatusFourOnTerminate(); }
};
__attribute__((init_priority(101))) const EndWithStatusFourFromTheStart gEndWithStatusFour;

}  // namespace

int main(int argc, char** argv) {
    zyrcam::croputil::openClosedStandardDescriptors();
    int status;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        status = zyrcam::croputil::runCroputil(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        zyrcam::croputil::reportOutOfMemory();
        return zyrcam::croputil::kExitToolFailed;
    }
    return zyrcam::croputil::finishStandardOutput(status);
}
