"""A batch call gives, row for row and bit for bit, what single calls give, on random crops that
include NaN, infinities, -0.0, denormals and the int32 extremes; with errors="mask" also past the
rows it refuses, which keep their values."""

import zlib

import numpy as np
import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF

ROWS = 3000
INT32 = np.iinfo(np.int32)


def random_int_crops(rng):
    special = np.array([INT32.min, INT32.max, INT32.min + 1, INT32.max - 1, 0, -1, 1, 640, 480,
                        1920, 1080], dtype=np.int64)
    pick = rng.integers(0, 3, size=(ROWS, 4))
    values = np.where(pick == 0, rng.choice(special, size=(ROWS, 4)),
                      np.where(pick == 1, rng.integers(-5000, 5000, size=(ROWS, 4)),
                               rng.integers(INT32.min, INT32.max, size=(ROWS, 4), endpoint=True)))
    return values.astype(np.int32)


def random_float_crops(rng):
    special = np.array([np.nan, -np.nan, np.inf, -np.inf, -0.0, 0.0, 0.5, -0.5, 1e-45, -1e-45,
                        np.finfo(np.float32).max, 16777217.0, 1920.5, 1080.25], dtype=np.float32)
    pick = rng.integers(0, 4, size=(ROWS, 4))
    ordinary = rng.uniform(-5000, 5000, size=(ROWS, 4)).astype(np.float32)
    halves = (rng.integers(-8000, 8000, size=(ROWS, 4)) / 2).astype(np.float32)
    patterns = rng.integers(0, 2**32, size=(ROWS, 4), dtype=np.uint64).astype(np.uint32)
    # Quiet NaNs only: a signalling NaN would turn quiet on its way through a Python float.
    patterns = np.where((patterns & 0x7F800000) == 0x7F800000, patterns | 0x00400000, patterns)
    values = np.where(pick == 0, rng.choice(special, size=(ROWS, 4)),
                      np.where(pick == 1, ordinary,
                               np.where(pick == 2, halves, patterns.view(np.float32))))
    return values.astype(np.float32)


CALLS = {
    "out_of_bound": lambda c, **k: zc.refine_out_of_bound(3, 1, (1920, 1080), c, **k),
    "out_of_bound_negative_frame": lambda c, **k: zc.refine_out_of_bound(0, 0, (-5, 0), c, **k),
    "sensor_max_size": lambda c, **k: zc.refine_crop_from_sensor_max_size(0, 0, (1920, 1080), c, **k),
    "aspect_ratio": lambda c, **k: zc.refine_crop_from_aspect_ratio(0, (16, 9), c, 0.1, **k),
    "aspect_ratio_negative_tolerance": lambda c, **k: zc.refine_crop_from_aspect_ratio(0, (4, 3), c, -0.5, **k),
    "p1_min_size": lambda c, **k: zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 2, (640, 480), c, "cam", **k),
    "tg_crop": lambda c, **k: zc.refine_tg_crop(0, 0, (4000, 3000), 1, (640, 480), c, "cam", **k),
    # bin_num 0: every row refused after the pipeline's earlier steps have rewritten it.
    "tg_crop_bin_zero": lambda c, **k: zc.refine_tg_crop(0, 0, (1920, 1080), 0, (640, 480), c, "cam", **k),
    "tg_crop_short": lambda c, **k: zc.refine_tg_crop(0, 0, (1920, 1080), c, "cam", **k),
    # The sensor geometry of the tests (conftest.py): mode 1 from the active array, 2 to it, 3 from it.
    "transform": lambda c, **k: zc.transform_tg_domain(0, 1, c, **k),
    "transform_no_matrix": lambda c, **k: zc.transform_tg_domain(0, 9, c, **k),
    "transform_other": lambda c, **k: other(zc.transform_other_tg_domain_if_need(0, 2, 3, c, **k), True),
    "transform_other_same_mode": lambda c, **k: other(zc.transform_other_tg_domain_if_need(0, 3, 3, c, **k), False),
    "transform_other_no_matrix": lambda c, **k: other(zc.transform_other_tg_domain_if_need(0, 2, 9, c, **k), True),
}
FATAL = ("p1_min_size", "tg_crop")


def other(result, mapped):
    """The crop of transform_other_tg_domain_if_need's (mapped, crop), mapped checked."""
    assert result[0] is mapped
    return result[1]


def single_calls(call, rows, rect_type):
    """Each row through the single form: the corrected rows up to the first refused one, and the
    refusal (row, message) or None."""
    out = []
    for i, fields in enumerate(rows.tolist()):
        try:
            out.append(call(rect_type(*fields)).to_tuple())
        except zc.CropUtilsError as error:
            return np.array(out, dtype=rows.dtype).reshape(-1, 4), (i, str(error), type(error))
    return np.array(out, dtype=rows.dtype).reshape(-1, 4), None


@pytest.mark.parametrize("name", sorted(CALLS))
@pytest.mark.parametrize("rect_type", [MRect, MRectF])
def test_batch_equals_single_calls_bit_for_bit(name, rect_type):
    call = CALLS[name]
    zc.set_logger_settings(mode=0)  # the lines are compared by the logging tests
    rng = np.random.default_rng(zlib.crc32(f"{name} {rect_type.__name__}".encode()))
    rows = random_int_crops(rng) if rect_type is MRect else random_float_crops(rng)
    # The fatal corrections refuse most random rows; start with rows they take.
    if name in FATAL:
        with np.errstate(invalid="ignore"):
            rows[: ROWS // 2] = np.abs(rows[: ROWS // 2]) % 4000
    given = rows.copy()
    expected, refusal = single_calls(call, rows, rect_type)

    if refusal is None:
        batch = call(rows)
        assert batch.dtype == rows.dtype
        assert batch.view(np.uint32).tolist() == expected.view(np.uint32).tolist()
    else:
        with pytest.raises(zc.CropUtilsError) as caught:
            call(rows)
        assert (caught.value.row, str(caught.value), type(caught.value)) == refusal
        # The rows before the refused one are corrected as single calls correct them.
        head = call(rows[: refusal[0]])
        assert head.view(np.uint32).tolist() == expected.view(np.uint32).tolist()
    assert rows.view(np.uint32).tolist() == given.view(np.uint32).tolist()  # input not changed


def test_batch_takes_views_and_empty_arrays():
    rows = np.array([[-10, 20, 100, 50, 7], [1900, 1050, 100, 50, 7]], dtype=np.int32)[:, :4]
    assert not rows.flags.c_contiguous
    assert zc.refine_out_of_bound(0, 0, (1920, 1080), rows).tolist() == [[0, 20, 100, 50], [1820, 1030, 100, 50]]
    empty = zc.refine_tg_crop(0, 0, (1920, 1080), np.empty((0, 4), np.float32))
    assert empty.shape == (0, 4) and empty.dtype == np.float32


@pytest.mark.parametrize("name", sorted(CALLS))
@pytest.mark.parametrize("rect_type", [MRect, MRectF])
def test_masked_batch_corrects_every_row_as_single_calls_do(name, rect_type):
    call = CALLS[name]
    zc.set_logger_settings(mode=0)
    rng = np.random.default_rng(zlib.crc32(f"mask {name} {rect_type.__name__}".encode()))
    rows = random_int_crops(rng) if rect_type is MRect else random_float_crops(rng)
    if name in FATAL:  # rows the corrections take, with refused ones scattered among them
        taken = rng.random(ROWS) < 0.7
        with np.errstate(invalid="ignore"):
            rows[taken] = np.abs(rows[taken]) % 4000
    given = rows.copy()
    expected = rows.copy()
    messages = {}
    for i, fields in enumerate(rows.tolist()):
        try:
            expected[i] = call(rect_type(*fields)).to_tuple()
        except zc.CropUtilsError as error:
            messages[i] = str(error)

    crops, refused, got = call(rows, errors="mask")
    assert crops.dtype == rows.dtype and refused.dtype == np.bool_ and refused.shape == (ROWS,)
    assert crops.view(np.uint32).tolist() == expected.view(np.uint32).tolist()
    assert got == messages and np.flatnonzero(refused).tolist() == sorted(messages)
    if name == "p1_min_size":  # refused rows scattered, not only a head
        assert 0 < len(messages) < ROWS and messages.keys() != set(range(len(messages)))
    assert rows.view(np.uint32).tolist() == given.view(np.uint32).tolist()


def test_masked_batch_of_no_rows_and_with_log():
    empty = zc.refine_tg_crop(0, 0, (1920, 1080), np.empty((0, 4), np.int32), errors="mask")
    assert empty.crops.shape == (0, 4) and empty.refused.shape == (0,) and empty.messages == {}
    zc.set_logger_settings(mode=0x2)
    rows = np.array([[-1, 0, 700, 500], [0, 0, 700, 500]], np.int32)
    batch, lines = zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 1, (640, 480), rows, "cam",
                                                   errors="mask", log=True)
    assert batch.refused.tolist() == [True, False] and list(batch.messages) == [0]
    assert [(line.row, line.level) for line in lines] == [(0, 50)]
