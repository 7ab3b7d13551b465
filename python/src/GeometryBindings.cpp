// MSize, MRect and MRectF as small immutable value classes: built from their fields, compared field
// by field (MRectF as floats compare: NaN differs from itself, -0.0 equals 0.0), shown by repr as
// the call that builds them and by str in the library's text form, read back from that text with
// croputil's crop reader, and turned into tuples and back.
#include <CropText.h>
#include <croputils/CropUtils.h>
#include <pybind11/operators.h>

#include <cctype>
#include <cmath>

#include "Arguments.h"
#include "Bindings.h"

namespace zyrcam::python {

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace cu = NSCam::Feature::CropUtils;

// The field order is a contract: to_tuple, iteration, hashing and pickling all use this tuple, and
// from_tuple and unpickling read it back by position.
template <typename Rect>
py::tuple rectTuple(const Rect& r) {
    return py::make_tuple(r.x, r.y, r.w, r.h);
}

// Exact == on each field, with no tolerance. Rectangles equal here also hash equal through
// rectTuple, since Python gives 0.0 and -0.0 the same hash.
template <typename Rect>
bool rectEqual(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Braces evaluate the conversions left to right, so when several fields are bad the error names
// the leftmost, such as MRect.x before MRect.w.
MRect makeRect(py::handle x, py::handle y, py::handle w, py::handle h) {
    return MRect{toInt32(x, "MRect.x"), toInt32(y, "MRect.y"), toInt32(w, "MRect.w"),
                 toInt32(h, "MRect.h")};
}

MRectF makeRectF(py::handle x, py::handle y, py::handle w, py::handle h) {
    return MRectF{toFloat32(x, "MRectF.x"), toFloat32(y, "MRectF.y"), toFloat32(w, "MRectF.w"),
                  toFloat32(h, "MRectF.h")};
}

// The four fields of a tuple or list, for from_tuple.
py::sequence fourFields(py::handle value, const char* name) {
    // Tuples and lists, with their subclasses, get past this test. A four-character str is a
    // sequence too and would otherwise satisfy the length check below.
    if (!PyTuple_Check(value.ptr()) && !PyList_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " needs an (x, y, w, h) tuple, got " +
                             describe(value));
    }
    py::sequence fields = py::reinterpret_borrow<py::sequence>(value);
    // Callers index the result from 0 to 3 without looking at its length, so the count has to be
    // settled here.
    if (fields.size() != 4) {
        throw py::value_error(std::string(name) + " needs an (x, y, w, h) tuple, got " +
                              describe(value));
    }
    return fields;
}

// A field as Python source that evaluates to it: ints as they are, floats as Python writes the
// float32 value (exact in a double), the non-finite values through float().
std::string fieldSource(std::int32_t v) { return std::to_string(v); }
// NaN and the infinities are handled first because Python's repr gives nan and inf, which are not
// names that evaluate. A finite value is widened to double and printed in full: 0.1f gives
// 0.10000000149011612, which rounds back to the same float32.
std::string fieldSource(float v) {
    if (std::isnan(v)) return std::signbit(v) ? "-float('nan')" : "float('nan')";
    if (std::isinf(v)) return v < 0 ? "-float('inf')" : "float('inf')";
    return py::repr(py::float_(static_cast<double>(v)));
}

// The field type picks the fieldSource overload, so one template serves both classes: MRect(0, 0,
// 4000, 3000) against MRectF(0.0, 0.0, 4000.0, 3000.0).
template <typename Rect>
std::string rectSource(const char* name, const Rect& r) {
    return std::string(name) + "(" + fieldSource(r.x) + ", " + fieldSource(r.y) + ", " +
           fieldSource(r.w) + ", " + fieldSource(r.h) + ")";
}

// What croputil's --crop takes: the text form or X,Y,W,H, blanks anywhere in and around it
// removed first, read by the tools' crop reader.
croputil::CropReading readCrop(py::handle text, const std::string& where) {
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error(where + ": text must be a str, got " + describe(text));
    }
    std::string compact;
    for (char c : std::string(py::str(text))) {
        // The cast matters because isspace is undefined for negative char values, which non-ASCII
        // UTF-8 bytes can be. Dropping blanks inside numbers too means that "0, 0, 4 000, 3000" is
        // read as 0,0,4000,3000.
        if (std::isspace(static_cast<unsigned char>(c)) == 0) compact += c;
    }
    return croputil::readCropText(compact);
}

// Being noreturn lets the readers below dereference their optional results straight after the
// checks that call it.
[[noreturn]] void refuseText(const std::string& where, const char* expected, py::handle text) {
    throw py::value_error(where + ": text must be " + expected + ", got " + describe(text));
}

constexpr const char* kIntCropForm =
        "X,Y,W,H (four integers, e.g. 0,0,4000,3000) or the text form {x,y-wxh} (e.g. "
        "{-10,20-100x50})";
constexpr const char* kFloatCropForm =
        "X,Y,W,H (four numbers, e.g. 0.5,0,1920.25,1080) or the text form {x,y-wxh} (e.g. "
        "{0.500000,0.000000-1920.250000x1080.000000})";

// The three refusals run from general to specific, so the message fits the cause: not a crop at
// all, a crop with fractions, then integers out of range. Only a reading that passes them all has
// its asMRect dereferenced.
MRect rectFromText(py::handle text) {
    const std::string where = "MRect.from_string";
    const croputil::CropReading reading = readCrop(text, where);
    if (reading.status != croputil::CropReading::Status::Crop) {
        refuseText(where, kIntCropForm, text);
    }
    // Text such as 0.5,0,10,10 is a valid crop of the other type; it is refused with a pointer to
    // MRectF.from_string instead of being rounded.
    if (reading.type != croputil::RectType::MRect) {
        refuseText(where,
                   (std::string(kIntCropForm) + "; MRectF.from_string reads fractions").c_str(),
                   text);
    }
    if (!reading.asMRect) {
        refuseText(where,
                   (std::string(kIntCropForm) + " with each value from -2147483648 to 2147483647")
                           .c_str(),
                   text);
    }
    return *reading.asMRect;
}

// Unlike rectFromText, this does not test reading.type, so integer text is not refused for its
// type; what counts is whether asMRectF holds a value.
MRectF rectFFromText(py::handle text) {
    const std::string where = "MRectF.from_string";
    const croputil::CropReading reading = readCrop(text, where);
    if (reading.status != croputil::CropReading::Status::Crop) {
        refuseText(where, kFloatCropForm, text);
    }
    if (!reading.asMRectF) {
        refuseText(
                where,
                (std::string(kFloatCropForm) + " with each value within the float range").c_str(),
                text);
    }
    return *reading.asMRectF;
}

// Binds one rectangle class; make and fromText supply the only parts that differ by field type.
// The constructor, from_tuple and unpickling all go through make, so they apply the same field
// checks. The fields are read-only, which keeps the hash of a rectangle used as a dict key stable.
// The __repr__ lambda keeps the name pointer itself, so name must outlive the module's use of it,
// as a string literal does.
template <typename Rect, typename Make, typename FromText>
void bindRect(py::module_& module, const char* name, const char* doc, Make make,
              FromText fromText) {
    // Copied into the from_tuple lambda, which is called long after this local string is gone.
    const std::string fromTupleName = std::string(name) + ".from_tuple";
    py::class_<Rect>(module, name, doc)
            .def(py::init([make](py::object x, py::object y, py::object w, py::object h) {
                     return make(x, y, w, h);
                 }),
                 py::arg("x"), py::arg("y"), py::arg("w"), py::arg("h"))
            .def_static(
                    "from_tuple",
                    [make, fromTupleName](py::object value) {
                        py::sequence f = fourFields(value, fromTupleName.c_str());
                        return make(f[0], f[1], f[2], f[3]);
                    },
                    py::arg("fields"), "Builds the rectangle from an (x, y, w, h) tuple.")
            .def_static(
                    "from_string", [fromText](py::object text) { return fromText(text); },
                    py::arg("text"),
                    "Reads the text form {x,y-wxh} or X,Y,W,H as croputil's --crop reads it "
                    "(blanks ignored); ValueError for a text it refuses.")
            .def_readonly("x", &Rect::x)
            .def_readonly("y", &Rect::y)
            .def_readonly("w", &Rect::w)
            .def_readonly("h", &Rect::h)
            .def("to_tuple", &rectTuple<Rect>, "The fields as an (x, y, w, h) tuple.")
            .def("__iter__", [](const Rect& r) { return rectTuple(r).attr("__iter__")(); })
            .def("__eq__",
                 [](const Rect& a, py::object b) -> py::object {
                     // NotImplemented lets Python ask the other operand and then fall back to
                     // identity, so comparing with an int gives False, not an error. It also makes
                     // an MRect differ from an MRectF with the same numbers. The test must come
                     // before the cast, which throws for a foreign type.
                     if (!py::isinstance<Rect>(b))
                         return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                     return py::bool_(rectEqual(a, b.cast<const Rect&>()));
                 })
            .def("__hash__", [](const Rect& r) { return py::hash(rectTuple(r)); })
            .def("__repr__", [name](const Rect& r) { return rectSource(name, r); })
            .def("__str__", [](const Rect& r) { return cu::toString(r); })
            .def(py::pickle([](const Rect& r) { return rectTuple(r); },
                            [make](py::tuple t) { return make(t[0], t[1], t[2], t[3]); }));
}

}  // namespace

// MSize is bound by hand because it has two fields and toSize already reads its tuples. It defines
// no __str__, so str() shows the same text as repr().
void bindGeometry(py::module_& module) {
    py::class_<MSize>(module, "MSize", "Width and height in pixels, each an int32.")
            .def(py::init([](py::object w, py::object h) {
                     // The arguments arrive as plain objects, so toInt32 decides what is accepted
                     // and names the field in its error, ahead of pybind11's own integer
                     // conversion.
                     return MSize{toInt32(w, "MSize.w"), toInt32(h, "MSize.h")};
                 }),
                 py::arg("w"), py::arg("h"))
            .def_static(
                    "from_tuple",
                    [](py::object value) { return toSize(value, "MSize.from_tuple"); },
                    py::arg("fields"), "Builds the size from a (w, h) tuple.")
            .def_readonly("w", &MSize::w)
            .def_readonly("h", &MSize::h)
            .def(
                    "to_tuple", [](const MSize& s) { return py::make_tuple(s.w, s.h); },
                    "The fields as a (w, h) tuple.")
            .def("__iter__",
                 [](const MSize& s) { return py::make_tuple(s.w, s.h).attr("__iter__")(); })
            .def("__eq__",
                 [](const MSize& a, py::object b) -> py::object {
                     // Same protocol as for the rectangles: a foreign type yields NotImplemented,
                     // so MSize(4, 3) == (4, 3) is False even though to_tuple() would match.
                     if (!py::isinstance<MSize>(b))
                         return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                     const MSize& s = b.cast<const MSize&>();
                     return py::bool_(a.w == s.w && a.h == s.h);
                 })
            .def("__hash__", [](const MSize& s) { return py::hash(py::make_tuple(s.w, s.h)); })
            .def("__repr__",
                 [](const MSize& s) {
                     return "MSize(" + std::to_string(s.w) + ", " + std::to_string(s.h) + ")";
                 })
            .def(py::pickle([](const MSize& s) { return py::make_tuple(s.w, s.h); },
                            [](py::tuple t) { return toSize(t, "MSize"); }));

    // The names and docs passed here are literals, which satisfies the lifetime that bindRect's
    // __repr__ needs.
    bindRect<MRect>(module, "MRect",
                    "Integer rectangle: top-left corner (x, y) and size (w, h), each an int32.",
                    makeRect, rectFromText);
    bindRect<MRectF>(module, "MRectF",
                     "Float rectangle: x, y, w, h, each an IEEE single-precision float (a Python "
                     "float given is rounded to the nearest float32).",
                     makeRectF, rectFFromText);

    // py::arithmetic() adds ordering and bitwise operators to the keys. Without export_values()
    // they are reached as CropFeatureKey.Capture, not as names of the module.
    py::enum_<cu::CropFeatureKey>(module, "CropFeatureKey", py::arithmetic(),
                                  "The crop feature keys.")
            .value("Default", cu::Default)
            .value("CustomZone", cu::CustomZone)
            .value("VSDoF", cu::VSDoF)
            .value("BundleSrc", cu::BundleSrc)
            .value("BundleDest", cu::BundleDest)
            .value("Seamless", cu::Seamless)
            .value("ZoomLatency", cu::ZoomLatency)
            .value("ZyrN3dDepth", cu::ZyrN3dDepth)
            .value("Capture", cu::Capture)
            .value("LowSize", cu::LowSize);
}

}  // namespace zyrcam::python
