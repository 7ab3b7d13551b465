"""A batch call gives, row for row and bit for bit, what single calls give, on random crops that
include NaN, infinities, -0.0, denormals and the int32 extremes."""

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
    "out_of_bound": lambda c: zc.refine_out_of_bound(3, 1, (1920, 1080), c),
    "out_of_bound_negative_frame": lambda c: zc.refine_out_of_bound(0, 0, (-5, 0), c),
    "sensor_max_size": lambda c: zc.refine_crop_from_sensor_max_size(0, 0, (1920, 1080), c),
    "aspect_ratio": lambda c: zc.refine_crop_from_aspect_ratio(0, (16, 9), c, 0.1),
    "aspect_ratio_negative_tolerance": lambda c: zc.refine_crop_from_aspect_ratio(0, (4, 3), c, -0.5),
    "p1_min_size": lambda c: zc.refine_crop_from_p1_min_size(0, 0, (4000, 3000), 2, (640, 480), c, "cam"),
    "tg_crop": lambda c: zc.refine_tg_crop(0, 0, (4000, 3000), 1, (640, 480), c, "cam"),
    "tg_crop_short": lambda c: zc.refine_tg_crop(0, 0, (1920, 1080), c, "cam"),
}


def single_calls(call, rows, rect_type):
    """Each row through the single form: the corrected rows up to the first refused one, and the
    refusal (row, message) or None."""
    out = []
    for i, fields in enumerate(rows.tolist()):
        try:
            out.append(call(rect_type(*fields)).to_tuple())
        except zc.CropRequestError as error:
            return np.array(out, dtype=rows.dtype).reshape(-1, 4), (i, str(error))
    return np.array(out, dtype=rows.dtype).reshape(-1, 4), None


@pytest.mark.parametrize("name", sorted(CALLS))
@pytest.mark.parametrize("rect_type", [MRect, MRectF])
def test_batch_equals_single_calls_bit_for_bit(name, rect_type):
    call = CALLS[name]
    zc.set_logger_settings(mode=0)  # the lines are compared by the logging tests
    rng = np.random.default_rng(zlib.crc32(f"{name} {rect_type.__name__}".encode()))
    rows = random_int_crops(rng) if rect_type is MRect else random_float_crops(rng)
    # The fatal corrections refuse most random rows; start with rows they take.
    if name in ("p1_min_size", "tg_crop"):
        with np.errstate(invalid="ignore"):
            rows[: ROWS // 2] = np.abs(rows[: ROWS // 2]) % 4000
    given = rows.copy()
    expected, refusal = single_calls(call, rows, rect_type)

    if refusal is None:
        batch = call(rows)
        assert batch.dtype == rows.dtype
        assert batch.view(np.uint32).tolist() == expected.view(np.uint32).tolist()
    else:
        with pytest.raises(zc.CropRequestError) as caught:
            call(rows)
        assert (caught.value.row, str(caught.value)) == refusal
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
