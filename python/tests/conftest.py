"""Shared set-up of the package's tests: the sensor geometry the transforms read, the logger
settings restored after every test, and calls run on several threads at once."""

import os
import pathlib
import threading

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


@pytest.fixture
def on_threads():
    """Runs work(index) for the indices 0 to 3 on four threads at once, waits up to two minutes for
    each, and fails the test when one is still running."""

    def run(work):
        threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)
        assert not any(thread.is_alive() for thread in threads), "a thread is stuck"

    return run
