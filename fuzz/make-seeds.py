#!/usr/bin/python3
"""Writes the seed corpora under corpus/<target>/ (run from anywhere; rewrites the seeds).

Each input is: a type byte (even: MRect, odd: MRectF), the logger's sMode, sDetailsLevel and
sNormalDetailsMask (little-endian 32-bit), then the target's arguments, as FuzzInput reads them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INT_MIN, INT_MAX = -2**31, 2**31 - 1
NAN, INF = float("nan"), float("inf")

SETTINGS = {
    "closed": (0, 0, 0),
    "warn": (0x1, 2, 0),
    "all": (0x4B, 0xFFFFFFFF, 0xFFFFFFFF),
}


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def head(float_rect, settings):
    return bytes([1 if float_rect else 0]) + struct.pack("<III", *SETTINGS[settings])


def rect(float_rect, fields):
    return f32(*fields) if float_rect else i32(*[int(v) for v in fields])


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


# Crops worth starting from, as (name, fields, usable as MRect).
CROPS = [
    ("inside", (0, 0, 1920, 1080), True),
    ("negative-corner", (-10, -20, 640, 480), True),
    ("past-edge", (3900, 2900, 640, 480), True),
    ("too-large", (0, 0, 8000, 6000), True),
    ("zero-height", (0, 0, 5000, 0), True),
    ("extremes", (INT_MIN, INT_MAX, INT_MAX, INT_MIN), True),
    ("halves", (2.5, -2.5, 0.49999997, -0.5), False),
    ("nan-inf", (NAN, -INF, INF, -0.0), False),
    ("denormal", (1e-45, -1e-45, 3.4e38, 1.17549435e-38), False),
]


def crops():
    for name, fields, int_ok in CROPS:
        for float_rect in (False, True):
            if float_rect or int_ok:
                yield name + ("-f" if float_rect else "-i"), float_rect, fields


# The sensor-geometry loader's inputs: the file text, a NUL byte, then (sensor id, mode) requests.
GEOMETRY_REQUESTS = i32(0, 0, 0, 2, 5, 3, 5, 7, 1, 0, -1, -1)
GEOMETRY_VARIANTS = {
    "duplicate-key": b'{"sensors": [{"id": 0, "id": 7, "activeArray": [8, 8], "modes": []}]}',
    "number-overflow": b'{"sensors": [\n  {"id": 1e999}]}',
    "nested": b'{"sensors": [{"id": 0, "activeArray": ' + b"[" * 40 + b"]" * 40 + b"}]}",
    "control-characters": b'{"sensors": [{"\\u001b[31m\\u0000": 0}], "x\\n": 1}',
    "bad-sensors": b'{"sensors": [' + b", ".join([b"{}"] * 60) + b"]}",
}


def write_geometry_seeds():
    data = os.path.join(HERE, "..", "tests", "data", "sensor-geometry.json")
    with open(data, "rb") as f:
        write("sensor_geometry_fuzzer", "tests-data", f.read() + b"\0" + GEOMETRY_REQUESTS)
    for name, text in GEOMETRY_VARIANTS.items():
        write("sensor_geometry_fuzzer", name, text + b"\0" + GEOMETRY_REQUESTS)


# Inputs that once broke a property, kept as seeds: (target, name, bytes).
REGRESSIONS = [
    # A crop no larger than the frame whose move rounds up: x = 16777215 - 3817471.5 rounds to
    # 12959744, and x + w = 16777215.5 rounds to 16777216, one past the frame.
    ("out_of_bound_fuzzer", "move-rounds-past-edge",
     head(True, "closed") + i32(0, 0, 16777215, 3842) + f32(2.66e36, -9.1e-20, 3817471.5, 0)),
]


def main():
    write_geometry_seeds()
    for target, name, data in REGRESSIONS:
        write(target, name, data)
    for settings in SETTINGS:
        write("conversions_fuzzer", settings,
              head(True, settings) + f32(2.5, -2.5, 1e10, NAN) + i32(16777217, -3, 0, INT_MIN))
    for name, float_rect, fields in crops():
        for i, settings in enumerate(SETTINGS):
            prefix = head(float_rect, settings)
            crop = rect(float_rect, fields)
            tag = f"{name}-{settings}"
            write("text_forms_fuzzer", tag, prefix + crop + i32([6, 0, 100][i], [0, 9, 10][i]))
            write("out_of_bound_fuzzer", tag, prefix + i32(0, 0, 4000, 3000) + crop)
            write("sensor_max_size_fuzzer", tag, prefix + i32(0, 1, 4000, 3000) + crop)
            write("aspect_ratio_fuzzer", tag,
                  prefix + i32(0, [1920, 4, 0][i], [1080, 3, 3][i]) + f32(0.1) + crop)
            write("p1_min_size_fuzzer", tag,
                  prefix + i32(0, 0, 4000, 3000, [1, 2, 0][i], 640, 480) + crop + b"\x07")
            write("tg_crop_fuzzer", tag,
                  prefix + i32(0, 0, 4000, 3000, 1, 1600, 1200) + crop + bytes([i & 1]))
            write("transforms_fuzzer", tag,
                  prefix + i32(0, i) + bytes([i == 2]) + i32(2 - i) + crop)


if __name__ == "__main__":
    main()
