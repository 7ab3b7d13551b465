#!/usr/bin/python3
"""Zoom-sweep validation: the crops a device reported for a pinch-zoom, checked against the library.

A validation harness records, for each zoom ratio, the crop region the app asked for and the TG crop
the device's pipeline produced. This script recomputes the TG crop with the library itself (the
same single-precision arithmetic, bit for bit) and lists the ratios where the device disagrees. It
also shows the log lines the library writes for one ratio, and how a request the device would have
ended the process for surfaces in Python.

Run it from a build tree (PYTHONPATH=build/ci/python) or after `pip install --no-build-isolation .`:

    /usr/bin/python3 docs/zoom-sweep-validation.py
"""

import logging

import numpy as np

import zyrcam_croputils as zc

SENSOR_ID = 0
SENSOR_MODE = 2
MAX_SIZE = zc.MSize(4000, 3000)  # the sensor mode's TG output
MIN_SIZE = zc.MSize(640, 480)    # the P1 minimum before binning
BIN_NUM = 1


def requested_crops(ratios, centre=(2000.0, 1500.0), shape=(4000.0, 3000.0)):
    """The float crop an app asks for at each zoom ratio: the frame's shape shrunk about a centre."""
    w = np.float32(shape[0]) / ratios
    h = np.float32(shape[1]) / ratios
    x = np.float32(centre[0]) - w / np.float32(2)
    y = np.float32(centre[1]) - h / np.float32(2)
    return np.stack([x, y, w, h], axis=1).astype(np.float32)


def main():
    logging.basicConfig(level=logging.WARNING, format="%(levelname)s %(name)s: %(message)s")

    # A sweep from 1x to 10x in 0.01x steps, off-centre so that the crop runs past the frame's edge
    # at low zoom and must be moved back inside.
    ratios = np.arange(1.0, 10.0, 0.01, dtype=np.float32)
    crops = requested_crops(ratios, centre=(2600.0, 1500.0))

    # What the library computes, for all ratios in one call (no Python loop, GIL released).
    zc.set_logger_settings(mode=0)  # the sweep's warnings are not wanted here
    expected = zc.refine_tg_crop(SENSOR_ID, SENSOR_MODE, MAX_SIZE, BIN_NUM, MIN_SIZE, crops, "sweep")

    # What the device reported: here the expected crops with one value off by a pixel, as a
    # harness would read them from the device's metadata.
    reported = expected.copy()
    reported[250, 0] += 1.0

    # Bit-for-bit comparison: the library's results are exact, so no tolerance is needed.
    differs = np.nonzero((reported.view(np.uint32) != expected.view(np.uint32)).any(axis=1))[0]
    for row in differs:
        print(f"zoom {ratios[row]:.2f}x: device {zc.MRectF(*reported[row])}, "
              f"library {zc.MRectF(*expected[row])}")
    print(f"{len(ratios) - len(differs)} of {len(ratios)} zoom ratios match the library")

    # The library's log lines for one ratio: they go to the "zyrcam.croputils" logger, and come
    # back with the result on request.
    zc.set_logger_settings(mode=0x2)
    crop, lines = zc.refine_tg_crop(SENSOR_ID, SENSOR_MODE, MAX_SIZE, BIN_NUM, MIN_SIZE,
                                    zc.MRectF(*crops[0]), "sweep", log=True)
    print(f"zoom 1.00x gives {crop}; the library wrote {len(lines)} lines")

    # A P1 minimum larger than the frame is a request the device ends the process for.
    try:
        zc.refine_tg_crop(SENSOR_ID, SENSOR_MODE, MAX_SIZE, BIN_NUM, zc.MSize(4002, 3000),
                          zc.MRectF(*crops[0]), "sweep")
    except zc.CropRequestError as error:
        print(f"refused: {error}")


if __name__ == "__main__":
    main()
