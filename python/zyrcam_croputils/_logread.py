"""read_log: device logs read by croputil's own log reader (the same code as ``croputil log``), its
JSON report turned into a pandas DataFrame with one row per correction. pandas is imported when
read_log is first called, not with the package."""

import json
import os
from typing import TYPE_CHECKING, Any, Dict, List, Optional, Sequence, Union

from ._native import run_log

if TYPE_CHECKING:
    import pandas  # type: ignore[import]  # Debian's pandas has no type information

PathLike = Union[str, "os.PathLike[str]"]

# The columns of a corrections frame, in order.
COLUMNS = [
    "time", "pid", "tid", "input", "entry", "line", "lines", "format", "operation", "sensor",
    "mode", "rect", "caller",
    "before", "before_x", "before_y", "before_w", "before_h",
    "after", "after_x", "after_y", "after_w", "after_h", "after_computed",
    "change", "change_kind", "fatal", "recheck", "command",
]

# croputil log's filters, the keyword arguments of read_log.
FILTERS = ("operation", "sensor", "mode", "pid", "tid", "since", "until")

_frame_class: Any = None


def _log_frame_class() -> Any:
    """The DataFrame subclass read_log returns, made on first use (pandas is imported here)."""
    global _frame_class
    if _frame_class is None:
        import pandas  # type: ignore[import]

        class LogFrame(pandas.DataFrame):  # type: ignore[misc]
            """One row per correction croputil log found. summary() and inputs() give the report's
            counts; status is croputil log's exit status (0, 1 when --recheck disagreed, 2 when an
            input could not be read)."""

            _metadata = ["_report"]

            @property
            def _constructor(self) -> Any:
                return LogFrame

            def summary(self) -> Dict[str, Any]:
                """The summary of croputil log --json: events, counts by operation, sensor and
                mode, first and last, largest moves, fatal requests, recheck verdicts."""
                return dict(self._report["summary"])

            def inputs(self) -> "pandas.DataFrame":
                """One row per input read: lines, library lines, events, not-attributable lines,
                lines of other tags, formats and the input's error."""
                return pandas.DataFrame(self._report["inputs"])

            @property
            def status(self) -> int:
                return int(self._report["status_code"])

            @property
            def messages(self) -> str:
                """What croputil log wrote on standard error."""
                return str(self._report["messages"])

        _frame_class = LogFrame
    return _frame_class


def _crop_columns(prefix: str, crop: Optional[Dict[str, Any]]) -> Dict[str, Any]:
    if crop is None:
        return {prefix: None, f"{prefix}_x": None, f"{prefix}_y": None, f"{prefix}_w": None,
                f"{prefix}_h": None}
    return {prefix: crop["text"], f"{prefix}_x": crop["x"], f"{prefix}_y": crop["y"],
            f"{prefix}_w": crop["w"], f"{prefix}_h": crop["h"]}


def _row(event: Dict[str, Any], entries: Dict[str, Optional[str]]) -> Dict[str, Any]:
    change = event.get("change")
    lines: List[int] = list(event.get("lines") or [])
    row: Dict[str, Any] = {
        "time": event.get("time"),
        "pid": event.get("pid"),
        "tid": event.get("tid"),
        "input": event.get("input"),
        "entry": event.get("entry", entries.get(event.get("input") or "")),
        "line": lines[0] if lines else None,
        "lines": lines,
        "format": event.get("format"),
        "operation": event.get("operation"),
        "sensor": event.get("sensorId"),
        "mode": event.get("sensorMode"),
        "rect": event.get("rect"),
        "caller": event.get("callerName"),
        "after_computed": event.get("afterComputed"),
        "change": None if change is None else " ".join(
            part for part in (change.get("kind"), change.get("detail")) if part),
        "change_kind": None if change is None else change.get("kind"),
        "fatal": event.get("fatal") is not None,
        "recheck": event.get("recheck"),
        "command": event.get("command"),
    }
    row.update(_crop_columns("before", event.get("before")))
    row.update(_crop_columns("after", event.get("after")))
    return row


def read_log(path_or_paths: Union[PathLike, Sequence[PathLike]], *, recheck: bool = False,
             jobs: int = 0, **filters: Any) -> "pandas.DataFrame":
    """Reads logcat captures and bugreports (files, folders, zip and gzip files) with croputil
    log's reader and returns a DataFrame (a LogFrame) with one row per correction, in the order
    croputil log reports them.

    Args:
        path_or_paths: a path or a list of paths, as croputil log takes them.
        recheck: also run each correction through this build and give the verdict (column
            recheck), as croputil log --recheck does.
        jobs: reader threads, 0 for one per core.
        filters: croputil log's filters, as keyword arguments: operation (a croputil name such
            as "out-of-bound", or a list of them), sensor, mode, pid, tid, since and until
            (logcat times, inclusive). The rows and the summary keep only the events they pass.

    Columns: time, pid, tid, input, entry, line (the first line of the correction), lines,
    format, operation, sensor, mode, rect (MRect or MRectF), caller, before and after (text, and
    _x, _y, _w, _h), after_computed, change (in words) and change_kind, fatal, recheck, command.
    ValueError when croputil log refuses the arguments; an input that cannot be read is reported
    in inputs() and messages, as croputil log reports it.
    """
    unknown = sorted(set(filters) - set(FILTERS))
    if unknown:
        raise TypeError("read_log() got filters croputil log does not have: " + ", ".join(unknown)
                        + " (it has " + ", ".join(FILTERS) + ")")
    if isinstance(path_or_paths, (str, os.PathLike)):
        paths = [os.fspath(path_or_paths)]
    else:
        paths = [os.fspath(p) for p in path_or_paths]
    status, out, err = run_log(paths, recheck=recheck, jobs=jobs, **filters)
    messages = err.decode("utf-8", "replace")
    if not out:
        raise ValueError(messages.strip() or f"croputil log exited with status {status}")
    report = json.loads(out)
    entries = {i["name"]: i.get("entry") for i in report.get("inputs", [])}
    frame_class = _log_frame_class()
    frame = frame_class([_row(e, entries) for e in report.get("events", [])], columns=COLUMNS)
    # Integers that may be missing (a line without pid, a message without sensor) stay integers.
    frame = frame.astype({name: "Int64" for name in ("pid", "tid", "line", "sensor", "mode")})
    report["status_code"] = status
    report["messages"] = messages
    frame._report = report
    return frame
