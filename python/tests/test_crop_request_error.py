"""Requests the library ends the process for raise CropRequestError, and the interpreter goes on."""

import json
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF

HERE = pathlib.Path(__file__).resolve().parent


def site(operation):
    """The site suffix the assertion text ends with; the line and path are the build's."""
    return r" \(" + operation + r"\)\{#\d+:[^}]*CropUtils\.cpp\}$"


@pytest.mark.parametrize("rect_type", [MRect, MRectF])
@pytest.mark.parametrize(
    "bin_num, min_size, crop, message",
    [
        (0, (0, 0), (0, 0, 10, 10), r"\[refineCropFromP1MinSize\] \[cam\]binNum >= 1 is needed: 0"),
        (-3, (640, 480), (0, 0, 10, 10), r"\[refineCropFromP1MinSize\] \[cam\]binNum >= 1 is needed: -3"),
        (1, (640, 0), (0, 0, 10, 10), r"\[refineCropFromP1MinSize\] \[cam\] MinSize cannot use 0"),
        (1, (640, 480), (-1, 0, 700, 500),
         r"\[refineCropFromP1MinSize\] \[cam\] out of Bound, please check crop region \{-1(\.000000)?,"),
    ],
)
def test_refused_request_raises_with_the_assertion_message(rect_type, bin_num, min_size, crop, message):
    given = rect_type(*crop)
    with pytest.raises(zc.CropRequestError) as caught:
        zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), bin_num, min_size, given, "cam")
    assert re.match(message + ".*" + site("refineCropFromP1MinSize"), str(caught.value))
    assert caught.value.row is None
    assert isinstance(caught.value, RuntimeError)
    assert given == rect_type(*crop)


def test_pipeline_refusal_names_the_batch_row():
    rows = np.array([[0, 0, 1920, 1080], [0, 0, 640, 480], [0, 0, 1920, 1080]], np.int32)
    # A P1 minimum larger than the frame: the enlarged crop's corner is negative.
    with pytest.raises(zc.CropRequestError, match=r"out of Bound, please check crop region") as caught:
        zc.refine_tg_crop(0, 0, (1920, 1080), 1, (1922, 1080), rows, "cam")
    assert caught.value.row == 0
    with pytest.raises(zc.CropRequestError) as caught:
        zc.refine_tg_crop(0, 0, (1920, 1080), 0, (640, 480), rows[1:], "cam")
    assert caught.value.row == 0 and "binNum >= 1 is needed: 0" in str(caught.value)


def test_ten_thousand_refusals_in_a_row_leave_no_memory_behind():
    # In a child, so that a deadlock fails the test instead of hanging it.
    done = subprocess.run([sys.executable, str(HERE / "fatal_loop.py"), "10000"],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    growth = json.loads(done.stdout)
    assert set(growth) == {"MRect", "MRectF", "MRect rows", "MRectF rows"}
    # 5,000 refusals measured per kind; a leak of a single allocation per refusal would show as
    # 5,000 x 32 bytes at least. Python's own caches may settle a few blocks.
    for kind, grown in growth.items():
        assert grown < 16 * 1024, f"{kind}: the heap grew by {grown} bytes over 5,000 refusals"


def test_refusals_on_many_threads_at_once_keep_their_own_messages(on_threads):
    errors = []

    def work(index):
        # Batch calls run with the GIL released, so the threads' refusals overlap: each call
        # corrects 20,000 rows before the refused last one.
        crop = np.tile(np.array([[0, 0, 700, 500]], np.float32), (20_000, 1))
        crop[-1, 0] = -index - 1
        for _ in range(100):
            try:
                zc.refine_crop_from_p1_min_size(index, 0, (4000, 3000), 1, (640, 480), crop, f"t{index}")
                errors.append("not refused")
            except zc.CropRequestError as error:
                text = str(error)
                if (f"[t{index}]" not in text or f"{{{-index - 1}.000000," not in text
                        or error.row != 19_999):
                    errors.append(text)

    on_threads(work)
    assert errors == []
