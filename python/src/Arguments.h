// Python arguments to the library's types, with one clear error line for a value that does not fit:
// the argument's name, what was given and what is expected (TypeError for the wrong kind of value,
// ValueError for a value out of range).
#ifndef ZYRCAM_PYTHON_ARGUMENTS_H
#define ZYRCAM_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <zyrcam/types/Geometry.h>

#include <cstdint>
#include <string>

namespace zyrcam::python {

namespace py = pybind11;

// A Python int (or an object with __index__, not a bool) in the int32 range.
std::int32_t toInt32(py::handle value, const char* name);
// The same in the uint32 range.
std::uint32_t toUInt32(py::handle value, const char* name);
// A Python int or float, rounded to the nearest float32 (as numpy.float32 does).
float toFloat32(py::handle value, const char* name);
// An MSize, or a (w, h) pair of int32s.
NSCam::MSize toSize(py::handle value, const char* name);
// A str without NUL characters, for the library's C strings.
std::string toCString(py::handle value, const char* name);

// "int 3000000000", "float 1.5", "str 'a'": how an error line shows the value it refuses.
std::string describe(py::handle value);

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_ARGUMENTS_H
