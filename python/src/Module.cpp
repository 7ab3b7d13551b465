// zyrcam_croputils._native: the crop utilities library for Python.
#include <pybind11/pybind11.h>
#include <zyrcam/logstate/AssertionRoute.h>

#include "Bindings.h"
#include "BridgeLogger.h"

PYBIND11_MODULE(_native, module) {
    using namespace zyrcam::python;
    module.doc() = "The camera HAL's crop utilities library, bit for bit.";
    installBridgeLogger();
    zyrcam::logstate::installAssertionRouter();
    bindGeometry(module);
    bindConversions(module);
    bindCallReport(module);
    bindCorrections(module);
}
