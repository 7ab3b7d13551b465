// The page's entry into croputil: one run of the tool on an argument list, its standard output,
// standard error and exit status handed back as JSON. The page and its worker write the inputs
// (a pasted geometry file, a dropped capture) into the module's in-memory files first.
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Croputil.h"

namespace {
std::string gLastResult;
}

// `argumentsJson`: a JSON array of strings, the arguments after "croputil". Returns
// {"status":N,"out":"...","err":"..."}; the text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zyrcam_run(const char* argumentsJson) {
    nlohmann::json result;
    try {
        const std::vector<std::string> args =
                nlohmann::json::parse(argumentsJson).get<std::vector<std::string>>();
        std::ostringstream out;
        std::ostringstream err;
        const int status = zyrcam::croputil::runCroputil(args, out, err);
        result = {{"status", status}, {"out", out.str()}, {"err", err.str()}};
    } catch (const std::exception& error) {
        result = {{"status", 70}, {"out", ""}, {"err", std::string("page: ") + error.what()}};
    }
    gLastResult = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return gLastResult.c_str();
}

int main() { return 0; }
