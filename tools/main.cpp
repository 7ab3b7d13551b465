// croputil: runs the crop utilities library on a crop given on the command line.
#include <iostream>
#include <string>
#include <vector>

#include "Croputil.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zyrcam::croputil::runCroputil(args, std::cout, std::cerr);
}
