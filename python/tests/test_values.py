"""MSize, MRect, MRectF as values, and the refusal of values that do not fit."""

import pickle
import struct

import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF, MSize


def test_rectangles_are_values_shown_in_the_library_text_form():
    r = MRect(-8, 4, 100, 50)
    assert (r.x, r.y, r.w, r.h) == (-8, 4, 100, 50)
    assert repr(r) == str(r) == "{-8,4-100x50}"
    assert r == MRect(-8, 4, 100, 50) and r != MRect(-8, 4, 100, 51)
    assert hash(r) == hash(MRect(-8, 4, 100, 50))
    assert r.to_tuple() == tuple(r) == (-8, 4, 100, 50)
    assert MRect.from_tuple((-8, 4, 100, 50)) == r == MRect.from_tuple([-8, 4, 100, 50])
    assert pickle.loads(pickle.dumps(r)) == r
    assert repr(MRect(0, 0, -5, 3)) == "{0,0--5x3}"
    assert MRect(0, 0, 1, 1) != MRectF(0, 0, 1, 1)
    with pytest.raises(AttributeError):
        r.x = 1

    f = MRectF(0.1, -0.0, 1920, 1080)
    assert repr(f) == "{0.100000,-0.000000-1920.000000x1080.000000}"
    assert f.x == struct.unpack("f", struct.pack("f", 0.1))[0]  # rounded to float32
    assert MRectF.from_tuple(f.to_tuple()) == f
    nan = MRectF(float("nan"), 0, 1, 1)
    assert nan != nan  # fields compare as floats

    s = MSize(1920, 1080)
    assert s == MSize.from_tuple((1920, 1080)) and tuple(s) == (1920, 1080)
    assert repr(s) == "MSize(1920, 1080)"


@pytest.mark.parametrize(
    "make, error, message",
    [
        (lambda: MRect(2**31, 0, 0, 0), ValueError,
         "MRect.x must be an int in the int32 range (-2147483648 to 2147483647), got int 2147483648"),
        (lambda: MRect(0, 0, 0, -(2**31) - 1), ValueError, "MRect.h must be an int in the int32 range"),
        (lambda: MRect(0, 1.5, 0, 0), TypeError, "MRect.y must be an int in the int32 range"),
        (lambda: MRect(0, 0, True, 0), TypeError, "MRect.w must be an int"),
        (lambda: MRectF(0, "1", 0, 0), TypeError, "MRectF.y must be a float or an int, got str '1'"),
        (lambda: MSize(1, None), TypeError, "MSize.h must be an int in the int32 range"),
        (lambda: MRect.from_tuple((1, 2, 3)), ValueError, "MRect.from_tuple needs an (x, y, w, h) tuple"),
        (lambda: MRectF.from_tuple("abcd"), TypeError, "MRectF.from_tuple needs an (x, y, w, h) tuple"),
        (lambda: zc.refine_out_of_bound(0, 0, (1920,), MRect(0, 0, 1, 1)), ValueError,
         "max_size must be an MSize or a (w, h) pair of ints, got tuple (1920,)"),
        (lambda: zc.refine_out_of_bound(2**40, 0, (1920, 1080), MRect(0, 0, 1, 1)), ValueError,
         "sensor_id must be an int in the int32 range"),
        (lambda: zc.refine_out_of_bound(0, 0, (1920, 1080), (0, 0, 1, 1)), TypeError,
         "crop must be an MRect, an MRectF or an (N, 4) numpy array of int32 or float32, got tuple"),
        (lambda: zc.refine_crop_from_p1_min_size(0, 0, (1, 1), 1, (1, 1), MRect(0, 0, 1, 1), "a\0b"),
         ValueError, "caller_name must be a str without NUL characters"),
        (lambda: zc.transform_tg_domain(0, 1, __import__("numpy").zeros((1, 4), "int32")), TypeError,
         "crop must be an MRect, an MRectF, got ndarray"),
        (lambda: zc.transfer_to_mrect(MRect(0, 0, 1, 1)), TypeError, "rect must be an MRectF, got MRect"),
        (lambda: zc.to_string((0, 0, 1, 1)), TypeError, "rect must be an MRect or an MRectF, got tuple"),
        (lambda: zc.set_logger_settings(mode=-1), ValueError, "mode must be an int in the uint32 range"),
    ],
)
def test_a_value_that_does_not_fit_gets_one_line_naming_it(make, error, message):
    with pytest.raises(error) as caught:
        make()
    text = str(caught.value)
    assert text.startswith(message)
    assert "\n" not in text


def test_a_refused_setting_changes_no_setting():
    before = zc.logger_settings()
    with pytest.raises(ValueError):
        zc.set_logger_settings(mode=0x40, details_level=2**32)
    assert zc.logger_settings() == before
