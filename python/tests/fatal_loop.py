"""Run as a script by test_crop_request_error.py: asks for a refused P1 minimum size COUNT times in a
row per rectangle type, single and batch calls, and prints what the C heap grew by (bytes in use,
from glibc's mallinfo2) over the second half of the calls, after warming up."""

import ctypes
import json
import logging
import sys

import numpy as np

import zyrcam_croputils as zc

COUNT = int(sys.argv[1])

logging.getLogger("zyrcam.croputils").disabled = True


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                 "uordblks", "fordblks", "keepcost")]


libc = ctypes.CDLL("libc.so.6")
libc.mallinfo2.restype = MallInfo2


def heap_in_use():
    return libc.mallinfo2().uordblks


def refused(crop):
    try:
        zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 1, (640, 480), crop, "validation")
    except zc.CropRequestError as error:
        return str(error)
    raise AssertionError("the request was not refused")


growth = {}
for name, crop in [("MRect", zc.MRect(-1, 0, 700, 500)), ("MRectF", zc.MRectF(-1, 0, 700, 500)),
                   ("MRect rows", np.array([[0, 0, 700, 500], [-1, 0, 700, 500]], np.int32)),
                   ("MRectF rows", np.array([[0, 0, 700, 500], [-1, 0, 700, 500]], np.float32))]:
    first = refused(crop)
    for _ in range(COUNT // 2):
        assert refused(crop) == first
    before = heap_in_use()
    for _ in range(COUNT - COUNT // 2):
        assert refused(crop) == first
    growth[name] = heap_in_use() - before

# Logging and assertions still work after all of it.
assert zc.refine_out_of_bound(0, 0, (10, 10), zc.MRect(-1, 0, 1, 1)) == zc.MRect(0, 0, 1, 1)
print(json.dumps(growth))
