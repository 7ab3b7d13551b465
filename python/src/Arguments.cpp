/*
 * Converts Python values through CPython's number protocol, checking the kind of value first
 * (TypeError) and its range or content after (ValueError). The integer converters share
 * asInteger() for the first step, and toSize() builds on toInt32() for each side. Refusals leave
 * as C++ exceptions carrying a Python error, with describe() showing the value. Since the checks
 * can run the value's own Python methods, callers must hold the GIL.
 */
#include "Arguments.h"

#include <cstring>
#include <limits>

namespace zyrcam::python {

namespace {

[[noreturn]] void throwType(const char* name, const char* expected, py::handle value) {
    throw py::type_error(std::string(name) + " must be " + expected + ", got " + describe(value));
}

[[noreturn]] void throwValue(const char* name, const char* expected, py::handle value) {
    throw py::value_error(std::string(name) + " must be " + expected + ", got " + describe(value));
}

// The first line of an error's text, cut to `limit` bytes.
std::string firstLine(const std::string& text, std::size_t limit) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > limit) line = line.substr(0, limit) + "...";
    return line;
}

// For a value whose conversion hook (__index__, __float__) failed, with that failure set as the
// Python error: a TypeError naming the argument, the failure as its cause.
[[noreturn]] void throwTypeFromHook(const char* name, const char* expected, py::handle value,
                                    const char* hook) {
    py::error_already_set cause;  // takes the error, so that describe() may call Python
    const std::string text = std::string(name) + " must be " + expected + ", got " +
                             describe(value) + " (its " + hook + " raised " +
                             firstLine(cause.what(), 100) + ")";
    // raise_from() chains the error that is currently set, so the cause must be handed back to
    // Python first. The error_already_set thrown below then picks up the new TypeError.
    cause.restore();
    py::raise_from(PyExc_TypeError, text.c_str());
    throw py::error_already_set();
}

// The value as a Python int, refusing floats, strings and bools, and an __index__ that raises or
// gives something other than an int.
py::int_ asInteger(py::handle value, const char* name, const char* expected) {
    // bool is a subclass of int and passes PyIndex_Check, so without its own test True would be
    // accepted as 1.
    if (PyBool_Check(value.ptr()) || PyFloat_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throwType(name, expected, value);
    }
    PyObject* integer = PyNumber_Index(value.ptr());
    if (integer == nullptr) throwTypeFromHook(name, expected, value, "__index__");
    // PyNumber_Index returned a new reference; stealing it makes the py::int_ its owner, which
    // releases it even when a later range check throws.
    return py::reinterpret_steal<py::int_>(integer);
}

}  // namespace

std::string describe(py::handle value) {
    std::string text = py::str(py::type::handle_of(value).attr("__name__"));
    std::string shown;
    // This runs while a refusal is being worded, so a failing __repr__ must not replace the error
    // about the argument; the type's name is still shown.
    try {
        shown = py::repr(value);
    } catch (py::error_already_set&) {
        shown = "(whose __repr__ raised)";
    }
    constexpr std::size_t kMaxShown = 60;
    if (shown.size() > kMaxShown) shown = shown.substr(0, kMaxShown) + "...";
    return text + " " + shown;
}

std::int32_t toInt32(py::handle value, const char* name) {
    constexpr const char* kExpected = "an int in the int32 range (-2147483648 to 2147483647)";
    const py::int_ integer = asInteger(value, name, kExpected);
    int overflow = 0;
    // An int too big for long long sets overflow and returns -1 without raising, so overflow tells
    // it from a real -1. 2**70 is caught that way, while 3000000000 fits long long and is caught
    // by the range comparison.
    const long long v = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        throwValue(name, kExpected, value);
    }
    return static_cast<std::int32_t>(v);
}

std::uint32_t toUInt32(py::handle value, const char* name) {
    constexpr const char* kExpected = "an int in the uint32 range (0 to 4294967295)";
    const py::int_ integer = asInteger(value, name, kExpected);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // Without the sign test, -1 would pass and the cast would turn it into 4294967295. The uint32
    // maximum widens to long long, so the comparison stays signed.
    if (overflow != 0 || v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
        throwValue(name, kExpected, value);
    }
    return static_cast<std::uint32_t>(v);
}

float toFloat32(py::handle value, const char* name) {
    constexpr const char* kExpected = "a float or an int";
    if (PyBool_Check(value.ptr())) throwType(name, kExpected, value);
    // Subclasses of float, numpy.float64 among them, are read here and never reach the __float__
    // branch. Infinities and NaN pass through.
    if (PyFloat_Check(value.ptr())) return static_cast<float>(PyFloat_AsDouble(value.ptr()));
    if (PyIndex_Check(value.ptr())) {
        PyObject* index = PyNumber_Index(value.ptr());
        if (index == nullptr) throwTypeFromHook(name, kExpected, value, "__index__");
        const py::int_ integer = py::reinterpret_steal<py::int_>(index);
        // The value goes through double before it is narrowed: 16777217 is exact as a double and
        // becomes 16777216 as a float.
        const double v = PyLong_AsDouble(integer.ptr());
        // -1.0 is both a legitimate result and the failure marker, so only a pending Python error
        // tells them apart.
        if (v == -1.0 && PyErr_Occurred()) {
            // throwValue() calls describe(), which runs Python code and must not start with an
            // error pending.
            PyErr_Clear();
            throwValue(name, "a number within the float range", value);
        }
        return static_cast<float>(v);
    }
    // numpy floating scalars and other objects with __float__.
    if (PyObject_HasAttrString(value.ptr(), "__float__") != 0 && !PyUnicode_Check(value.ptr())) {
        const double v = PyFloat_AsDouble(value.ptr());
        if (v == -1.0 && PyErr_Occurred()) throwTypeFromHook(name, kExpected, value, "__float__");
        return static_cast<float>(v);
    }
    throwType(name, kExpected, value);
}

NSCam::MSize toSize(py::handle value, const char* name) {
    if (py::isinstance<NSCam::MSize>(value)) return value.cast<NSCam::MSize>();
    constexpr const char* kExpected = "an MSize or a (w, h) pair of ints";
    if (!PyTuple_Check(value.ptr()) && !PyList_Check(value.ptr())) {
        throwType(name, kExpected, value);
    }
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    // A list or tuple of the wrong length is the right kind of value with the wrong content, hence
    // ValueError.
    if (pair.size() != 2) throwValue(name, kExpected, value);
    const std::string prefix(name);
    // Braces evaluate left to right, so the width is checked first. For an argument named "size",
    // (10, "a") is refused under the name "size.h".
    return NSCam::MSize{toInt32(pair[0], (prefix + ".w").c_str()),
                        toInt32(pair[1], (prefix + ".h").c_str())};
}

std::string toCString(py::handle value, const char* name) {
    if (!PyUnicode_Check(value.ptr())) throwType(name, "a str", value);
    std::string text = py::str(value);
    // std::string keeps embedded NULs, but a reader of the C string would stop at the first one
    // and see "a" for "a\0b".
    if (text.find('\0') != std::string::npos) {
        throwValue(name, "a str without NUL characters", value);
    }
    return text;
}

}  // namespace zyrcam::python
