"""read_log runs croputil log's reader: one DataFrame row per correction of the JSON report, the
summary and the per-input counts (not-attributable lines too) as croputil log --json gives them."""

import json
import os
import subprocess
import sys

import pytest

import zyrcam_croputils as zc

# A capture as a device writes it: the library's lines through liblog (mode 0x1, logcat's
# threadtime form on standard error), several threads interleaved, a refused request among them,
# and lines of other programs that croputil log cannot attribute.
CAPTURE = r"""
import sys, threading
import numpy as np
import zyrcam_croputils as zc
zc.set_logger_settings(mode=0x1, details_level=5, details_mask=0x01001000)
def work(k):
    rows = np.array([[-10 * k, 20, 100, 50], [0, 0, 4000 + k, 3000], [1900, 1050, 100, 50 + k]], np.int32)
    zc.refine_tg_crop(k, 0, (1920, 1080), rows, "cam%d" % k)
    zc.refine_crop_from_aspect_ratio(k, (4, 3), zc.MRectF(0, 0, 1920, 1080), 0.1)
threads = [threading.Thread(target=work, args=(k,)) for k in range(1, 5)]
[t.start() for t in threads]; [t.join() for t in threads]
try:
    zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 1, (640, 480), zc.MRect(-1, 0, 700, 500), "cam")
except zc.CropRequestError:
    pass
sys.stderr.write("some other program's line\n")
"""


@pytest.fixture(scope="module")
def capture(tmp_path_factory):
    path = tmp_path_factory.mktemp("capture") / "device.txt"
    with open(path, "w") as err:
        subprocess.run([sys.executable, "-c", CAPTURE], stderr=err, check=True)
    return path


def croputil_json(paths, *flags):
    croputil = os.environ.get("ZYRCAM_CROPUTIL")
    if not croputil:
        pytest.skip("ZYRCAM_CROPUTIL (the croputil tool) is not set: ctest sets it")
    out = subprocess.run([croputil, "log", "--json", *flags, *map(str, paths)], capture_output=True, check=False)
    return json.loads(out.stdout)


def test_read_log_equals_croputil_log_json(capture):
    frame = zc.read_log(capture)
    report = croputil_json([capture])
    events = report["events"]
    assert len(frame) == len(events) > 10
    assert frame.fatal.sum() == 1 and set(frame.caller.dropna()) >= {"cam"}
    rows = frame.astype(object).where(frame.notna(), None).to_dict("records")
    for row, event in zip(rows, events):
        assert (row["time"], row["pid"], row["tid"], row["input"], row["line"], row["operation"]) == (
            event["time"], event["pid"], event["tid"], event["input"], event["lines"][0], event["operation"])
        for side in ("before", "after"):
            crop = event[side]
            assert row[side] == (crop and crop["text"])
            if crop:
                assert [row[f"{side}_{k}"] for k in "xywh"] == [crop[k] for k in "xywh"]
        assert (row["sensor"], row["mode"], row["caller"], row["fatal"]) == (
            event["sensorId"], event["sensorMode"], event["callerName"], event["fatal"] is not None)
        assert row["change"] == " ".join(p for p in (event["change"]["kind"], event["change"]["detail"]) if p)
    assert frame.summary() == report["summary"]
    assert frame.inputs().to_dict("records") == report["inputs"]
    assert frame.inputs().unattributedLines.sum() == sum(i["unattributedLines"] for i in report["inputs"])
    grouped = frame.groupby(["operation", "mode"], dropna=False).size()
    assert grouped.sum() == report["summary"]["events"]


def test_read_log_recheck_lists_and_refusals(capture, tmp_path):
    frame = zc.read_log([str(capture), capture], recheck=True)
    assert len(frame) == 2 * len(zc.read_log(capture)) and frame.recheck.notna().all()
    assert frame.status == 0
    with pytest.raises(TypeError, match="filters croputil log does not have: after"):
        zc.read_log(capture, after="12-25")
    with pytest.raises(TypeError, match="^sensor must be an int"):
        zc.read_log(capture, sensor="1")
    with pytest.raises(ValueError, match="missing.txt: cannot open"):
        zc.read_log(tmp_path / "missing.txt")


@pytest.mark.parametrize("filters, flags", [
    ({"operation": "out-of-bound"}, ["--operation", "out-of-bound"]),
    ({"operation": ["fit-max", "aspect"], "sensor": 2}, ["--operation", "fit-max", "--operation", "aspect", "--sensor", "2"]),
    ({"mode": 0, "pid": 1}, ["--mode", "0", "--pid", "1"]),
])
def test_filters_are_croputil_logs(capture, filters, flags):
    frame = zc.read_log(capture, **filters)
    report = croputil_json([capture], *flags)
    assert len(frame) == len(report["events"]) < len(zc.read_log(capture))
    assert frame.summary() == report["summary"]
