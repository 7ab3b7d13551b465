// The parts of the module, each adding its names to it.
#ifndef ZYRCAM_PYTHON_BINDINGS_H
#define ZYRCAM_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace zyrcam::python {

namespace py = pybind11;

// MSize, MRect, MRectF, CropFeatureKey.
void bindGeometry(py::module_& module);
// Conversions, text forms, key names.
void bindConversions(py::module_& module);
// The corrections and the pipeline, single and batch; the transforms.
void bindCorrections(py::module_& module);
// LogLine, CropRequestError, the logger's settings.
void bindCallReport(py::module_& module);
// run_log: croputil log's reader over files, its JSON report returned.
void bindLogRead(py::module_& module);

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_BINDINGS_H
