"""The library's log lines reach Python's logging (logger "zyrcam.croputils") with the level of their
Android priority, and come back from a call on request; the ZYRCAM_ULOG_* settings keep working."""

import logging
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF

LOGGER = "zyrcam.croputils"
OUT_OF_BOUND = [
    "[refineOutOfBound] out of Bound, please check crop region {-10,20-100x50}",
    "[refineOutOfBound] out of Bound, after refine crop region {0,20-100x50}",
]


def records(caplog):
    return [(r.name, r.levelno, r.getMessage()) for r in caplog.records]


def test_warnings_reach_python_logging_and_come_back_on_request(caplog):
    caplog.set_level(logging.DEBUG, logger=LOGGER)
    crop, lines = zc.refine_out_of_bound(0, 0, (1920, 1080), MRect(-10, 20, 100, 50), log=True)
    assert crop == MRect(0, 20, 100, 50)
    assert records(caplog) == [(LOGGER, logging.WARNING, text) for text in OUT_OF_BOUND]
    assert [(line.level, line.ulog_level, line.text) for line in lines] == [
        (logging.WARNING, 2, text) for text in OUT_OF_BOUND]
    # A crop that needs no change writes nothing.
    caplog.clear()
    assert zc.refine_out_of_bound(0, 0, (1920, 1080), MRect(0, 0, 10, 10), log=True)[1] == []
    assert caplog.records == []


def test_levels_follow_the_android_priorities(caplog):
    caplog.set_level(logging.DEBUG, logger=LOGGER)
    zc.set_logger_settings(details_level=5, details_mask=0x01001000)
    zc.refine_crop_from_sensor_max_size(0, 0, (1920, 1080), MRect(0, 0, 4000, 3000))
    with pytest.raises(zc.NoMatrixError):
        zc.transform_tg_domain(0, 9, MRect(1, 2, 3, 4))  # no matrix for mode 9: an error line
    with pytest.raises(zc.CropRequestError):
        zc.refine_crop_from_p1_min_size(0, 0, (10, 10), 0, (640, 480), MRectF(0, 0, 1, 1), "cam")
    levels = [r.levelno for r in caplog.records]
    assert logging.WARNING in levels and logging.DEBUG in levels
    assert levels[-2:] == [logging.ERROR, logging.CRITICAL]
    # The assertion's text carries the site suffix; the logger's line does not.
    assert caplog.records[-1].getMessage() == "[refineCropFromP1MinSize] [cam]binNum >= 1 is needed: 0"


@pytest.mark.parametrize(
    "settings, expected",
    [
        (dict(details_level=1), []),
        (dict(mode=0), []),
        (dict(mode=0x8), OUT_OF_BOUND),
        (dict(mode=0x42), [text for text in OUT_OF_BOUND for _ in range(2)]),
    ],
)
def test_the_logger_settings_decide_what_is_written(caplog, settings, expected):
    caplog.set_level(logging.DEBUG, logger=LOGGER)
    zc.set_logger_settings(**settings)
    _, lines = zc.refine_out_of_bound(0, 0, (1920, 1080), MRect(-10, 20, 100, 50), log=True)
    # The detailed form puts "<file>:<line> refineOutOfBound() " before the message.
    got = [re.sub(r"^\S+\.cpp:\d+ refineOutOfBound\(\) ", "", line.text) for line in lines]
    assert got == expected
    assert [r.getMessage() for r in caplog.records] == [line.text for line in lines]


def test_batch_lines_arrive_after_the_call_and_stay_bounded(caplog):
    caplog.set_level(logging.WARNING, logger=LOGGER)
    rows = np.tile(np.array([[-10, 20, 100, 50]], np.int32), (3, 1))
    _, lines = zc.refine_out_of_bound(0, 0, (1920, 1080), rows, log=True)
    assert [line.text for line in lines] == OUT_OF_BOUND * 3
    caplog.clear()
    many = np.tile(np.array([[-10, 20, 100, 50]], np.int32), (5000, 1))
    out, lines = zc.refine_out_of_bound(0, 0, (1920, 1080), many, log=True)
    assert (out == [0, 20, 100, 50]).all()
    assert len(lines) == 1000
    assert caplog.records[-1].getMessage() == (
        "9000 further log lines of this call were dropped (a call keeps at most 1000)")


def test_lines_of_concurrent_batch_calls_stay_with_their_call(on_threads):
    failures = []

    def work(index):
        # Long calls, so that they overlap: 200 rows to correct spread over 50,000.
        rows = np.tile(np.array([[0, 0, 10, 10]], np.int32), (50_000, 1))
        rows[::250, 0] = -index - 1
        for _ in range(20):
            _, lines = zc.refine_out_of_bound(index, 0, (100, 100), rows, log=True)
            mine = f"{{{-index - 1},0-10x10}}"
            if len(lines) != 400 or not all(mine in line.text or "{0,0-10x10}" in line.text
                                            for line in lines):
                failures.append(index)

    on_threads(work)
    assert failures == []


def run_with_environment(**variables):
    script = (
        "import logging, sys, zyrcam_croputils as zc\n"
        "logging.basicConfig(stream=sys.stdout, level=logging.DEBUG, format='%(levelname)s %(message)s')\n"
        "print(zc.logger_settings())\n"
        "zc.refine_out_of_bound(0, 0, (1920, 1080), zc.MRect(-10, 20, 100, 50))\n"
    )
    environment = {k: v for k, v in os.environ.items() if not k.startswith("ZYRCAM_ULOG_")}
    environment.update(variables)
    return subprocess.run([sys.executable, "-c", script], env=environment, capture_output=True,
                          text=True, timeout=60, check=True)


def test_without_zyrcam_ulog_mode_the_lines_go_to_python_only():
    done = run_with_environment()
    assert done.stdout.splitlines() == [
        "{'mode': 2, 'details_level': 2, 'details_mask': 0}",
        *("WARNING " + text for text in OUT_OF_BOUND)]
    assert done.stderr == ""


def test_the_environment_settings_keep_working():
    done = run_with_environment(ZYRCAM_ULOG_MODE="0x1", ZYRCAM_ULOG_DETAILS_LEVEL="3")
    assert done.stdout.splitlines() == ["{'mode': 1, 'details_level': 3, 'details_mask': 0}"]
    assert [line for line in done.stderr.splitlines() if "zyrcam-croputils W" in line and
            line.endswith(OUT_OF_BOUND[0])]  # Android log on the host: standard error
    done = run_with_environment(ZYRCAM_ULOG_MODE="0x40", ZYRCAM_ULOG_DETAILS_LEVEL="1")
    assert done.stdout.splitlines() == ["{'mode': 64, 'details_level': 1, 'details_mask': 0}"]
    done = run_with_environment(ZYRCAM_ULOG_MODE="0x40")
    assert re.fullmatch(r"WARNING \S+\.cpp:\d+ refineOutOfBound\(\) " + re.escape(OUT_OF_BOUND[0]),
                        done.stdout.splitlines()[1])


def test_batch_records_carry_row_and_operation(caplog):
    caplog.set_level(logging.DEBUG, logger=LOGGER)
    rows = np.array([[0, 0, 10, 10], [-10, 20, 100, 50], [0, 0, 10, 10], [1900, 0, 100, 50]], np.int32)
    zc.refine_out_of_bound(0, 0, (1920, 1080), rows)
    assert [(r.row, r.operation) for r in caplog.records] == [(1, "refineOutOfBound")] * 2 + [
        (3, "refineOutOfBound")] * 2
    caplog.clear()
    zc.refine_crop_from_sensor_max_size(0, 0, (1920, 1080), MRect(0, 0, 4000, 3000))
    assert {(r.row, r.operation) for r in caplog.records} == {(None, "refineCropFromSensorMaxSize")}


@pytest.mark.parametrize("mode", [0x2, 0x40, 0x42])
def test_a_refused_request_ends_at_critical_in_every_text_form(caplog, mode):
    caplog.set_level(logging.DEBUG, logger=LOGGER)
    zc.set_logger_settings(mode=mode)
    rows = np.array([[0, 0, 700, 500], [-1, 0, 700, 500], [0, 0, 700, 500]], np.int32)
    batch = zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 1, (640, 480), rows, "cam", errors="mask")
    assert batch.refused.tolist() == [False, True, False]
    last = caplog.records[-1]
    assert (last.levelno, last.row) == (logging.CRITICAL, 1)
    # The message, once a text form: at CRITICAL, and nothing else is.
    critical = [r for r in caplog.records if r.levelno == logging.CRITICAL]
    assert len(critical) == bin(mode).count("1") and all(r.row == 1 for r in critical)
    assert all("please check crop region {-1,0-700x500}" in r.getMessage() for r in critical)
