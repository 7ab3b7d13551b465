"""The library's worked cases, each through the single and the batch form of the call."""

import numpy as np
import pytest

import zyrcam_croputils as zc
from zyrcam_croputils import MRect, MRectF, MSize

NAN = float("nan")
F32 = np.float32


def oob(crop):
    return zc.refine_out_of_bound(0, 0, (1920, 1080), crop)


def fit(w, h):
    return lambda crop: zc.refine_crop_from_sensor_max_size(0, 0, MSize(w, h), crop)


def aspect(w, h, tolerance):
    return lambda crop: zc.refine_crop_from_aspect_ratio(0, (w, h), crop, tolerance)


def p1(ref, bin_num, min_size):
    return lambda crop: zc.refine_crop_from_p1_min_size(0, 0, ref, bin_num, min_size, crop, "cam")


def pipeline(crop):
    return zc.refine_tg_crop(0, 0, (1920, 1080), 1, (640, 480), crop, "cam")


def short_pipeline(crop):
    return zc.refine_tg_crop(0, 0, (1920, 1080), crop)


CASES = [
    # correction, rectangle type, crop, corrected crop
    (oob, MRect, (-10, 20, 100, 50), (0, 20, 100, 50)),
    (oob, MRect, (1900, 1050, 100, 50), (1820, 1030, 100, 50)),
    (oob, MRect, (1820, 1030, 100, 50), (1820, 1030, 100, 50)),
    (oob, MRect, (-5, -5, 2000, 50), (-80, 0, 2000, 50)),
    (oob, MRect, (500, 300, 2000, 1200), (-80, -120, 2000, 1200)),
    (oob, MRectF, (-0.5, 10.25, 100.5, 20), (0, 10.25, 100.5, 20)),
    (oob, MRectF, (1850.25, 0, 100.5, 20), (1819.5, 0, 100.5, 20)),
    (oob, MRectF, (-0.0, 0, 100, 20), (-0.0, 0, 100, 20)),
    (oob, MRectF, (NAN, -3, 100, 20), (NAN, 0, 100, 20)),
    (fit(1920, 1080), MRect, (0, 0, 4000, 3000), (240, 0, 1440, 1080)),
    (fit(1920, 1080), MRect, (0, 0, 1921, 1080), (0, 0, 1920, 1079)),
    (fit(2000, 1500), MRect, (100, 50, 3000, 1000), (0, 416, 2000, 667)),
    (fit(1000, 1000), MRect, (5, 5, 999, 1001), (1, 0, 998, 1000)),
    (fit(1000, 1000), MRect, (0, 0, 1500, 0), (0, 500, 1000, 0)),
    (fit(1920, 1080), MRectF, (0, 0, 1920.5, 1080.25), (0, 0, 1920, 1080)),
    (fit(1920, 1080), MRectF, (3.5, 2.5, 2000.7, 1000.2), (0, 60, 1920, 960)),
    (aspect(16, 9, 0.1), MRect, (0, 0, 1000, 1000), (0, 218, 1000, 562)),
    (aspect(16, 9, 0.1), MRectF, (0, 0, 1000, 1000), (0, 218.75, 1000, 562.5)),
    (aspect(4, 3, 0.1), MRect, (10, 20, 101, 100), (9, 32, 101, 75)),
    (aspect(4, 3, 0.1), MRectF, (10, 20, 101, 100), (10, 32.125, 101, 75.75)),
    (aspect(1, 1, 0.5), MRect, (0, 0, 3, 2), (0, 0, 3, 2)),
    (aspect(1, 1, 0.49), MRectF, (0, 0, 3, 2), (0.5, 0, 2, 2)),
    (aspect(4, 3, 0.1), MRect, (0, 0, 1000, 0), (500, 0, 0, 0)),
    (aspect(-4, 3, 0.1), MRect, (0, 0, 1000, 1000), (1166, 0, -1333, 1000)),
    (aspect(0, 3, 0.1), MRect, (1, 2, 3, 4), (1, 2, 3, 4)),
    (p1((4000, 3000), 2, (640, 480)), MRect, (5, 5, 100, 100), (1360, 1020, 1280, 960)),
    (p1((4000, 3000), 1, (640, 480)), MRect, (0, 0, 4000, 100), (1680, 1260, 640, 480)),
    (p1((639, 480), 1, (640, 480)), MRect, (0, 0, 10, 10), (0, 0, 640, 480)),
    (p1((4000, 3000), 1, (640, 480)), MRectF, (-0.4, 0, 700, 500), (-0.4, 0, 700, 500)),
    (p1((100, 100), 1, (48, 37)), MRect, (0, 0, 100, 10), (26, 31, 47, 37)),
    (p1((100, 100), 1, (48, 37)), MRectF, (0, 0, 10, 100), (26, 31.5, 48, 37)),
    (p1((100, 100), 1, (48, 37)), MRectF, (0, 0, 100, 10),
     ((F32(100) - F32(48) / F32(37) * F32(37)) * F32(0.5), 31.5, F32(48) / F32(37) * F32(37), 37)),
    (p1((1000, 1000), 1, (600, 431)), MRect, (0, 0, 10, 10), (200, 284, 600, 431)),
    (p1((1000, 1000), 1, (600, 431)), MRectF, (0, 0, 10, 10), (200, 284.5, 600, 431)),
    (pipeline, MRect, (0, 0, 4000, 3000), (240, 0, 1440, 1080)),
    (pipeline, MRect, (100, 100, 640, 480), (100, 100, 640, 480)),
    (short_pipeline, MRectF, (-5, 0, 3840, 2160), (0, 0, 1920, 1080)),
]


def as_array(rect_type, fields):
    return np.array([fields], dtype=np.int32 if rect_type is MRect else np.float32)


def bits(array):
    return array.view(np.uint32)


@pytest.mark.parametrize("correct, rect_type, crop, expected", CASES)
def test_worked_case_single_and_batch(correct, rect_type, crop, expected):
    given = rect_type(*crop)
    single = correct(given)
    assert type(single) is rect_type
    assert bits(as_array(rect_type, single.to_tuple())).tolist() == bits(as_array(rect_type, expected)).tolist()
    assert given.to_tuple() == rect_type(*crop).to_tuple() or NAN in crop  # the input is not changed

    rows = as_array(rect_type, crop)
    batch = correct(rows)
    assert batch.dtype == rows.dtype and batch.shape == (1, 4)
    assert bits(batch).tolist() == bits(as_array(rect_type, expected)).tolist()
    assert bits(rows).tolist() == bits(as_array(rect_type, crop)).tolist()


def test_transforms_with_the_sensor_geometry_of_the_tests():
    # Mode 1 of sensor 0 maps from the active array with scale 0.5 and offsets (-8, 0).
    assert zc.transform_tg_domain(0, 1, MRect(100, 50, 101, 61)) == MRect(42, 25, 50, 30)
    assert zc.transform_tg_domain(0, 1, MRectF(100, 50, 101, 61)) == MRectF(42, 25, 50.5, 30.5)
    # Mode 2 to the active array: scale 2, offset 16; the active array to mode 3: 0.5, -4.
    assert zc.transform_other_tg_domain_if_need(0, 2, 3, MRect(100, 60, 640, 480)) == (
        True, MRect(104, 64, 640, 480))
    assert zc.transform_other_tg_domain_if_need(0, 2, 2, MRect(1, 2, 3, 4)) == (False, MRect(1, 2, 3, 4))
    # No matrix for mode 9: the library writes its error line, the call raises NoMatrixError.
    with pytest.raises(zc.NoMatrixError, match=r"^no matrix for sensor 0 mode 9: crop unchanged$") as caught:
        zc.transform_tg_domain(0, 9, MRect(1, 2, 3, 4))
    assert isinstance(caught.value, zc.CropUtilsError) and caught.value.row is None
    with pytest.raises(zc.NoMatrixError, match="mode 9"):
        zc.transform_other_tg_domain_if_need(0, 9, 3, MRectF(1, 2, 3, 4))
    assert zc.transform_other_tg_domain_if_need(0, 9, 9, MRect(1, 2, 3, 4)) == (False, MRect(1, 2, 3, 4))


def test_conversions_text_forms_and_key_names():
    assert zc.transfer_to_mrect(MRectF(0.5, -0.5, 2.5, -2.5)) == MRect(1, -1, 3, -3)
    assert zc.transfer_to_mrect(MRectF(1e10, -1e10, NAN, 0)) == MRect(2**31 - 1, -(2**31), 0, 0)
    assert zc.transfer_to_mrectf(MRect(0, 0, 16777217, 1)) == MRectF(0, 0, 16777216.0, 1)
    assert zc.to_string(MRectF(-3.25, 0, 0.1, 1)) == "{-3.250000,0.000000-0.100000x1.000000}"
    assert zc.to_string_w_precision(MRectF(1920.4, 3.14159, 0, 0), 0) == "{1920,3-0x0}"
    assert zc.to_string_w_precision(MRectF(1920.4, 3.14159, 0, 0), 3) == "{1920.400,3.142-0.000x0.000}"
    assert zc.to_string_w_precision(MRect(-8, 4, 100, 50), 100) == "{-8,4-100x50}"
    assert zc.get_crop_feature_key_name(zc.CropFeatureKey.ZyrN3dDepth) == "[ZyrN3dDepth]"
    assert [zc.get_crop_feature_key_name(k) for k in (0, 9, 10, -1)] == [
        "[Default]", "[LowSize]", "[Unknown]", "[Unknown]"]
