# mypy: disable-error-code="arg-type,call-overload"
# (the cases below pass wrong types on purpose, to see the module refuse them)
"""MSize, MRect, MRectF as values, and the refusal of values that do not fit."""

import pickle
import struct

import numpy as np
import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF, MSize


def test_rectangles_are_values_shown_in_the_library_text_form():
    r = MRect(-8, 4, 100, 50)
    assert (r.x, r.y, r.w, r.h) == (-8, 4, 100, 50)
    assert repr(r) == "MRect(-8, 4, 100, 50)" and str(r) == "{-8,4-100x50}"
    assert r == MRect(-8, 4, 100, 50) and r != MRect(-8, 4, 100, 51)
    assert hash(r) == hash(MRect(-8, 4, 100, 50))
    assert r.to_tuple() == tuple(r) == (-8, 4, 100, 50)
    assert MRect.from_tuple((-8, 4, 100, 50)) == r == MRect.from_tuple([-8, 4, 100, 50])
    assert pickle.loads(pickle.dumps(r)) == r
    assert str(MRect(0, 0, -5, 3)) == "{0,0--5x3}"
    assert MRect(0, 0, 1, 1) != MRectF(0, 0, 1, 1)
    with pytest.raises(AttributeError):
        r.x = 1

    f = MRectF(0.1, -0.0, 1920, 1080)
    assert str(f) == "{0.100000,-0.000000-1920.000000x1080.000000}"
    assert repr(f) == "MRectF(0.10000000149011612, -0.0, 1920.0, 1080.0)"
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
        (lambda: MRectF(0, 0, True, 0), TypeError, "MRectF.w must be a float or an int, got bool True"),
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
        (lambda: zc.refine_out_of_bound(0, 0, (9, 9), np.zeros((2, 3), np.int32)), ValueError,
         "crop must be an array of shape (N, 4), got shape (2, 3)"),
        (lambda: zc.transform_tg_domain(0, 1, np.zeros((4,), np.int32)), ValueError,
         "crop must be an array of shape (N, 4), got shape (4,)"),
        (lambda: zc.refine_out_of_bound(0, 0, (9, 9), np.zeros((1, 4), np.int64)), TypeError,
         "crop must be an int32 (MRect rows) or float32 (MRectF rows) array, got int64"),
        (lambda: zc.refine_out_of_bound(0, 0, (9, 9), np.zeros((1, 4), np.int32), errors="ignore"),
         ValueError, "errors must be 'raise' or 'mask', got str 'ignore'"),
        (lambda: zc.refine_out_of_bound(0, 0, (9, 9), MRect(0, 0, 1, 1), errors="mask"), ValueError,
         "errors='mask' is for an (N, 4) array crop"),
        (lambda: MRect.from_string("{1,2-3x4.5}"), ValueError,
         "MRect.from_string: text must be X,Y,W,H (four integers"),
        (lambda: MRect.from_string("1,2,3,2147483648"), ValueError,
         "MRect.from_string: text must be X,Y,W,H (four integers, e.g. 0,0,4000,3000) or the text "
         "form {x,y-wxh} (e.g. {-10,20-100x50}) with each value from -2147483648"),
        (lambda: MRectF.from_string("{1,2-3}"), ValueError, "MRectF.from_string: text must be X,Y,W,H"),
        (lambda: MRectF.from_string("1,2,3,1e39"), ValueError, "MRectF.from_string: text must be"),
        (lambda: MRect.from_string(b"1,2,3,4"), TypeError, "MRect.from_string: text must be a str"),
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


class _IndexRaises:
    def __index__(self):
        raise RuntimeError("no index")


class _IndexNotAnInt:
    def __index__(self):
        return 1.5


class _FloatRaises:
    def __float__(self):
        raise ValueError("no float")


# An argument whose conversion hook fails is refused as that argument, with the hook's error as the
# cause; nothing is computed from a value the conversion did not get.
@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: zc.refine_crop_from_sensor_max_size(np.array([0, 1]), 0, (1920, 1080), MRect(0, 0, 4000, 3000)),
         "sensor_id must be an int in the int32 range (-2147483648 to 2147483647), got ndarray "
         "array([0, 1]) (its __index__ raised TypeError: only integer scalar arrays"),
        (lambda: MRect(_IndexRaises(), 0, 0, 0),
         "MRect.x must be an int in the int32 range (-2147483648 to 2147483647), got _IndexRaises "),
        (lambda: MSize(1, _IndexNotAnInt()), "MSize.h must be an int in the int32 range"),
        (lambda: zc.set_logger_settings(mode=_IndexRaises()), "mode must be an int in the uint32 range"),
        (lambda: MRectF(0, _IndexRaises(), 0, 0), "MRectF.y must be a float or an int, got _IndexRaises"),
        (lambda: MRectF(0, 0, _FloatRaises(), 0),
         "MRectF.w must be a float or an int, got _FloatRaises"),
        # Bools are not numbers, for MRectF as for MRect.
        (lambda: MRectF(0, 0, True, 0), "MRectF.w must be a float or an int, got bool True"),
    ],
)
def test_an_argument_whose_conversion_fails_is_a_type_error_naming_it(make, message):
    with pytest.raises(TypeError) as caught:
        make()
    text = str(caught.value)
    assert text.startswith(message), text
    assert "\n" not in text
    assert caught.value.__cause__ is not None or "bool" in text


def test_an_array_of_the_wrong_shape_is_refused_with_its_shape():
    with pytest.raises(ValueError, match=r"^crop must be an array of shape \(N, 4\), got shape \(2, 3\)$"):
        zc.refine_out_of_bound(0, 0, (1920, 1080), np.zeros((2, 3), np.int32))


# 149 fraction digits hold the exact value of every float32 (2**-149 ends in its 149th digit, a 5);
# more only adds zeros, and 2**31 - 1 would build a string of 8.6 GB.
@pytest.mark.parametrize("rect", [MRectF(0, 0, 1, 1), MRect(0, 0, 1, 1)])
@pytest.mark.parametrize("precision", [150, 2**31 - 1, -1, -(2**31)])
def test_a_text_precision_beyond_what_a_float_holds_is_refused(rect, precision):
    with pytest.raises(ValueError) as caught:
        zc.to_string_w_precision(rect, precision)
    assert str(caught.value) == (
        "precision must be an int from 0 to 149 (the fraction digits of the exact value of every "
        f"float32), got int {precision}")


def test_the_largest_text_precision_shows_the_smallest_float_exactly():
    tiny = MRectF(2.0**-149, 0, 0, 0)
    x = zc.to_string_w_precision(tiny, 149)[1:].split(",")[0]
    assert x == "%.149f" % 2.0**-149  # Python writes the exact expansion too
    assert len(x) == 2 + 149 and x.endswith("5")


def test_a_refused_setting_changes_no_setting():
    before = zc.logger_settings()
    with pytest.raises(ValueError):
        zc.set_logger_settings(mode=0x40, details_level=2**32)
    assert zc.logger_settings() == before


FLOAT_FIELDS = [0.1, -0.0, 1e-45, 3.4028234663852886e38, 16777217.0, float("inf"), float("-inf"),
                float("nan"), 1920.25]


@pytest.mark.parametrize("value", FLOAT_FIELDS)
def test_repr_evaluates_back_bit_for_bit_and_pickling_and_hashing_keep_the_value(value):
    f = MRectF(value, 1, -value, 2)
    back = eval(repr(f), {"MRectF": MRectF})  # noqa: S307
    for a, b in [(f, back), (f, pickle.loads(pickle.dumps(f)))]:
        assert struct.pack("4f", *a) == struct.pack("4f", *b)
    if value == value:
        assert hash(back) == hash(f) and {f: 1}[back] == 1
    r = MRect(-(2**31), 2**31 - 1, 0, -1)
    assert eval(repr(r), {"MRect": MRect}) == r and hash(r) == hash(MRect(*r))  # noqa: S307
    assert pickle.loads(pickle.dumps(MSize(3, 4))) == MSize(3, 4)


@pytest.mark.parametrize(
    "text, rect",
    [
        ("{-10,20-100x50}", MRect(-10, 20, 100, 50)),
        (" { 1 , 2 - 3 x 4 } ", MRect(1, 2, 3, 4)),
        ("0,0,4000,3000", MRect(0, 0, 4000, 3000)),
        ("+1,-2147483648,2147483647,0", MRect(1, -(2**31), 2**31 - 1, 0)),
        ("{0.500000,0.000000-1920.250000x1080.000000}", MRectF(0.5, 0, 1920.25, 1080)),
        ("{-1,0-1.5x2}", MRectF(-1, 0, 1.5, 2)),  # a mix is an MRectF, as croputil --float reads it
        ("1e3,.5,5.,-inf", MRectF(1000, 0.5, 5, float("-inf"))),
    ],
)
def test_from_string_reads_what_croputil_crop_reads(text, rect):
    parsed = type(rect).from_string(text)
    assert parsed == rect and type(parsed) is type(rect)
    assert type(rect).from_string(str(rect)) == rect  # the text form reads back
