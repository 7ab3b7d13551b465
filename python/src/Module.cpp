// zyrcam_croputils._native: the crop utilities library for Python.
#include <croputils/CropUtilsVersion.h>
#include <pybind11/pybind11.h>
#include <zyrcam/logstate/AssertionRoute.h>

#include "Bindings.h"
#include "BridgeLogger.h"

PYBIND11_MODULE(_native, module) {
    using namespace zyrcam::python;
    module.doc() = "The camera HAL's crop utilities library, bit for bit.";
    module.attr("__version__") = ZYRCAM_CROPUTILS_VERSION;
    // Each function's docstring starts with its signature in the form inspect.signature reads
    // ("name(args)\n--\n\n"); pybind11's own lines would type every argument as object.
    py::options options;
    options.disable_function_signatures();
    installBridgeLogger();
    zyrcam::logstate::installAssertionRouter();
    bindGeometry(module);
    bindConversions(module);
    bindCallReport(module);
    bindCorrections(module);
    bindLogRead(module);
}
