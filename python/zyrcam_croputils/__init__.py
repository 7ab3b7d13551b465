"""The camera HAL's crop utilities, exactly as the device computes them.

Every function calls the C++ library itself, so results are bit-identical to the device's:
single-precision arithmetic, the same rounding, the same log lines.

    >>> from zyrcam_croputils import MRect, MSize, refine_out_of_bound
    >>> refine_out_of_bound(0, 0, MSize(1920, 1080), MRect(-8, 4, 100, 50))
    MRect(0, 4, 100, 50)

Corrections return the corrected crop and leave the one given unchanged. They also take an (N, 4)
numpy array (int32 rows are MRect, float32 rows MRectF) and correct every row in C++; with
``errors="mask"`` a refused row keeps its values and the others go on (:class:`MaskedBatch`).

The library's log lines go to the ``zyrcam.croputils`` logger of :mod:`logging`, each record with
``record.operation`` and, in a batch, ``record.row``. Requests the library would end the process
for raise :class:`CropRequestError` with the assertion's message; a transform without a matrix
raises :class:`NoMatrixError`; both are :class:`CropUtilsError`.

:func:`read_log` reads device logs with croputil's log reader into a pandas DataFrame.
"""

from ._native import (
    CropFeatureKey,
    CropRequestError,
    CropUtilsError,
    LogLine,
    MaskedBatch,
    MRect,
    MRectF,
    MSize,
    NoMatrixError,
    __version__,
    get_crop_feature_key_name,
    logger_settings,
    refine_crop_from_aspect_ratio,
    refine_crop_from_p1_min_size,
    refine_crop_from_sensor_max_size,
    refine_out_of_bound,
    refine_tg_crop,
    set_logger_settings,
    to_string,
    to_string_w_precision,
    transfer_to_mrect,
    transfer_to_mrectf,
    transform_other_tg_domain_if_need,
    transform_tg_domain,
)
from ._logread import read_log

__all__ = [
    "CropFeatureKey",
    "CropRequestError",
    "CropUtilsError",
    "LogLine",
    "MaskedBatch",
    "MRect",
    "MRectF",
    "MSize",
    "NoMatrixError",
    "get_crop_feature_key_name",
    "logger_settings",
    "refine_crop_from_aspect_ratio",
    "refine_crop_from_p1_min_size",
    "refine_crop_from_sensor_max_size",
    "refine_out_of_bound",
    "read_log",
    "refine_tg_crop",
    "set_logger_settings",
    "to_string",
    "to_string_w_precision",
    "transfer_to_mrect",
    "transfer_to_mrectf",
    "transform_other_tg_domain_if_need",
    "transform_tg_domain",
]
