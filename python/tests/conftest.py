"""Shared set-up of the package's tests: the sensor geometry the transforms read, and the logger
settings restored after every test."""

import os
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Read on the transforms' first use, so it must be set before any test runs one.
os.environ.setdefault("ZYRCAM_SENSOR_GEOMETRY", str(HERE / "sensor-geometry.json"))

import pytest  # noqa: E402

import zyrcam_croputils as zc  # noqa: E402


@pytest.fixture(autouse=True)
def logger_settings():
    """The settings as the module starts them: plain form only, warnings open."""
    saved = zc.logger_settings()
    zc.set_logger_settings(mode=0x2, details_level=2, details_mask=0)
    yield
    zc.set_logger_settings(**saved)
