"""python3 -m zyrcam_croputils.fleet INPUT... [--scheduler ADDRESS | --workers N] [filters] --out DIR

Reads many bugreports and captures on a Dask cluster, one input per task, each with croputil log's
own reader, and writes one answer: the events of every input in the order of the inputs, the
summaries merged, a table per device and build, and the inputs that could not be read.

Without --scheduler it starts a LocalCluster on 127.0.0.1 (one worker process per core, or
--workers N) and stops it at the end; with --scheduler tcp://HOST:8786 it uses a running cluster
whose workers can open the same paths.

Written to DIR:
  events.jsonl   one croputil log --json event object a line, input by input, line by line
  events.csv     the same events as read_log's columns
  summary.json   the merged summary (the "summary" object of croputil log --json)
  inputs.jsonl   one croputil log --json "inputs" object a line, device and build added
  devices.csv    per device and build: inputs, events, fatal requests, events per operation/mode
  failures.csv   the inputs that could not be read, or read only in part, and the reason

Exit statuses:
  0  every input was read to its end
  1  every input was read; --recheck found an event this build does otherwise
  2  a bad argument, or an input could not be read (see failures.csv; the rest are written)
  4  the command could not run: the scheduler cannot be reached, DIR cannot be written
"""

import argparse
import csv
import glob
import gzip
import io
import json
import os
import pickle
import re
import sys
import tempfile
import zipfile
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple

from . import _logread

EXIT_OK, EXIT_DISAGREES, EXIT_USAGE, EXIT_CANNOT_RUN = 0, 1, 2, 4

# How many times the scheduler reruns a task whose worker died before it reports the input.
ALLOWED_FAILURES = 2

# The LocalCluster's scheduler: a task whose worker died is rerun ALLOWED_FAILURES times, and
# each one-thread worker is given the input it reads and the next one, so that it starts the next
# without a round trip to the scheduler (run_fleet reads an input alone before it blames it for
# its workers' deaths).
SCHEDULER_CONFIG = {"distributed.scheduler.allowed-failures": ALLOWED_FAILURES,
                    "distributed.scheduler.worker-saturation": 2.0}

# The LocalCluster's worker processes are forked from a server that has imported Dask once: they
# start in a fraction of the time a fresh interpreter takes, and stop without waiting on one.
LOCAL_CLUSTER_CONFIG = dict(SCHEDULER_CONFIG, **{
    "distributed.worker.multiprocessing-method": "forkserver"})


# ---- inputs ----

def expand_inputs(arguments: Sequence[str]) -> List[str]:
    """Files as given; a folder's regular files, recursively, sorted by path (as croputil log
    walks one); a pattern (*, ?, [) that names no file is expanded like the shell does."""
    inputs: List[str] = []
    for argument in arguments:
        if os.path.isdir(argument):
            found = []
            for root, _, files in os.walk(argument):
                found += [p for p in (os.path.join(root, f) for f in files) if os.path.isfile(p)]
            inputs += sorted(found, key=os.fsencode)
        elif not os.path.lexists(argument) and re.search(r"[*?[]", argument):
            matched = sorted(glob.glob(argument, recursive=True), key=os.fsencode)
            inputs += expand_inputs(matched) if matched else [argument]
        else:
            inputs.append(argument)
    return inputs


# ---- device and build of a bugreport ----

_NAME = re.compile(r"bugreport-(?P<device>[^-/]+)-(?P<build>[A-Z0-9]+\.[0-9]+\.[0-9A-Za-z.]+)")
_FINGERPRINT = re.compile(r"^Build fingerprint: '?[^/\s]*/[^/\s]*/(?P<device>[^:/\s]+):[^/\s]*/"
                          r"(?P<build>[^/\s]+)/", re.M)
_BUILD = re.compile(r"^Build: (?P<build>\S+)", re.M)


def _head(path: str, size: int = 65536) -> str:
    """The first bytes of the input's text: a zip's main entry, a gzip's first member."""
    try:
        with open(path, "rb") as f:
            magic = f.read(4)
        if magic[:2] == b"\x1f\x8b":
            with gzip.open(path, "rb") as g:
                return g.read(size).decode("utf-8", "replace")
        if magic == b"PK\x03\x04":
            with zipfile.ZipFile(path) as z:
                names = z.namelist()
                entry = None
                if "main_entry.txt" in names:
                    entry = z.read("main_entry.txt").decode("utf-8", "replace").strip()
                if entry not in names:
                    reports = [i for i in z.infolist() if re.match(r"(.*/)?bugreport-.*\.txt$",
                                                                   i.filename)]
                    entry = max(reports, key=lambda i: i.file_size).filename if reports else None
                if entry is None:
                    return ""
                with z.open(entry) as e:
                    return e.read(size).decode("utf-8", "replace")
        with open(path, "rb") as f:
            return f.read(size).decode("utf-8", "replace")
    except (OSError, EOFError, zipfile.BadZipFile, ValueError):
        return ""


def device_of(path: str) -> Tuple[Optional[str], Optional[str]]:
    """(device, build) from the bugreport's header (Build fingerprint, Build), else from its name
    (bugreport-DEVICE-BUILD-...); None where neither says."""
    head = _head(path)
    device = build = None
    found = _FINGERPRINT.search(head)
    if found:
        device, build = found.group("device"), found.group("build")
    found = _BUILD.search(head)
    if found:
        build = found.group("build")
    named = _NAME.search(os.path.basename(path))
    if named:
        device = device or named.group("device")
        build = build or named.group("build")
    return device, build


# ---- one task: one input ----

def read_input(path: str, options: Dict[str, Any]) -> Dict[str, Any]:
    """Runs croputil log's reader over one input on a worker. Returns its event lines (croputil
    log --json's own text), their read_log rows as CSV, its input report, its summary, its status
    and messages, and the device and build."""
    from ._native import run_log

    status, out, err = run_log([path], jobs=1, **options)
    result: Dict[str, Any] = {"input": path, "status": status,
                              "messages": err.decode("utf-8", "replace"), "events": [],
                              "rows": "", "inputs": [], "summary": None}
    result["device"], result["build"] = device_of(path)
    if not out:
        return result
    text = out.decode("utf-8")
    report = json.loads(text)
    # runLog writes one event a line between the "events" bracket and the "inputs" line.
    lines = text.split("\n")
    result["events"] = [line.rstrip(",") for line in lines[1:1 + len(report["events"])]]
    entries = {i["name"]: i.get("entry") for i in report["inputs"]}
    rows = io.StringIO()
    writer = csv.writer(rows, lineterminator="\n")
    for event in report["events"]:
        row = _logread._row(event, entries)
        writer.writerow([_cell(row[c]) for c in _logread.COLUMNS])
    result["rows"] = rows.getvalue()
    result["inputs"] = report["inputs"]
    result["summary"] = report["summary"]
    result["rechecked"] = report["rechecked"]
    return result


def _cell(value: Any) -> Any:
    if value is None:
        return ""
    if isinstance(value, (list, dict)):
        return json.dumps(value)
    return value


# ---- the summaries merged as croputil log merges its inputs' summaries ----

def _time_key(time: str) -> str:
    """The sort key of a logcat time: "s" and right-aligned seconds, or "t", the date with a year
    (0000 where the line has none) and the time to the nanosecond; empty when it is no time."""
    fields = time.split()
    if len(fields) == 1 and re.fullmatch(r"\d+(\.\d+)?", fields[0]):
        dot = fields[0].find(".")
        dot = len(fields[0]) if dot < 0 else dot
        return "s" + "0" * max(0, 20 - dot) + fields[0]
    if (len(fields) >= 2 and re.fullmatch(r"(\d{4}-)?\d\d-\d\d", fields[0])
            and re.fullmatch(r"\d\d:\d\d:\d\d([.,]\d+)?", fields[1])):
        date = fields[0] if len(fields[0]) != 5 else "0000-" + fields[0]
        fraction = (fields[1][9:] + "000000000")[:9]
        return "t" + date + " " + fields[1][:8] + "." + fraction
    return ""


def _earlier(a: str, b: str) -> bool:
    if not a or not b or a[0] != b[0]:
        return False
    return a < b


class SummaryMerge:
    """LogSummary::merge over croputil log --json summaries, in the order they are added: counts
    summed (at most 1000 groups, the rest in otherGroups), the earliest first and latest last whose
    times compare, the five largest moves (the earlier input first among equal distances), the
    first 50 fatal requests, the recheck's tally."""

    GROUPS, MOVES, FATALS = 1000, 5, 50

    def __init__(self) -> None:
        self.events = 0
        self.counts: Dict[Tuple[str, str, str], int] = {}
        self.other_groups = 0
        self.first: Optional[Tuple[str, Dict[str, Any]]] = None
        self.last: Optional[Tuple[str, Dict[str, Any]]] = None
        self.moves: List[Dict[str, Any]] = []
        self.fatal_count = 0
        self.fatals: List[Dict[str, Any]] = []
        self.recheck = {"agrees": 0, "disagrees": 0, "cannotCheck": 0}

    def add(self, summary: Dict[str, Any], boots: int = 0) -> None:
        """Adds one input's summary; `boots` is the input's count of new boots (its last event's
        time is compared as one of its last boot, its first as one of its first)."""
        self.events += summary["events"]
        for group in summary["counts"]:
            key = (group["operation"], group["sensorId"], group["sensorMode"])
            if key in self.counts:
                self.counts[key] += group["count"]
            elif len(self.counts) < self.GROUPS:
                self.counts[key] = group["count"]
            else:
                self.other_groups += group["count"]
        self.other_groups += summary["otherGroups"]
        if summary["first"] is not None:
            first = _boot_key(summary["first"]["time"], 0)
            if self.first is None or _earlier(first, self.first[0]):
                self.first = (first, summary["first"])
        if summary["last"] is not None:
            last = _boot_key(summary["last"]["time"], boots)
            if self.last is None or _earlier(self.last[0], last):
                self.last = (last, summary["last"])
        for move in summary["largestMoves"]:
            self.moves.append(move)
            self.moves.sort(key=lambda m: -m["distance"])  # stable, as std::stable_sort
            del self.moves[self.MOVES:]
        self.fatal_count += summary["fatalCount"]
        self.fatals += summary["fatals"][:max(0, self.FATALS - len(self.fatals))]
        for name in self.recheck:
            self.recheck[name] += summary["recheck"][name]

    def summary(self) -> Dict[str, Any]:
        return {
            "events": self.events,
            "counts": [{"operation": k[0], "sensorId": k[1], "sensorMode": k[2], "count": c}
                       for k, c in sorted(self.counts.items(), key=lambda kc: _bytes_key(kc[0]))],
            "otherGroups": self.other_groups,
            "first": self.first[1] if self.first else None,
            "last": self.last[1] if self.last else None,
            "largestMoves": self.moves,
            "fatalCount": self.fatal_count,
            "fatals": self.fatals,
            "recheck": dict(self.recheck),
        }


def _boot_key(time: str, boot: int) -> str:
    key = _time_key(time)
    return key[:1] + "%04d" % (boot % 10000) + key[1:] if key else ""


def _bytes_key(key: Tuple[str, str, str]) -> Tuple[bytes, ...]:
    return tuple(part.encode("utf-8", "surrogateescape") for part in key)


# ---- the run ----

class Outputs:
    """The files in DIR, written input by input in the order of the inputs."""

    def __init__(self, folder: str) -> None:
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.events = open(os.path.join(folder, "events.jsonl"), "w", encoding="utf-8")
        self.rows = open(os.path.join(folder, "events.csv"), "w", encoding="utf-8", newline="")
        self.rows.write(",".join(_logread.COLUMNS) + "\n")
        self.input_lines = open(os.path.join(folder, "inputs.jsonl"), "w", encoding="utf-8")
        self.merge = SummaryMerge()
        self.inputs: List[Dict[str, Any]] = []
        self.failures: List[Dict[str, Any]] = []
        self.devices: Dict[Tuple[str, str], Dict[str, Any]] = {}
        self.event_count = 0
        self.disagrees = False

    def add(self, result: Dict[str, Any]) -> None:
        for line in result["events"]:
            self.events.write(line + "\n")
        self.rows.write(result["rows"])
        self.event_count += len(result["events"])
        if result["summary"] is not None:
            boots = result["inputs"][0]["boots"] if result["inputs"] else 0
            self.merge.add(result["summary"], boots)
            self.disagrees |= result["summary"]["recheck"]["disagrees"] > 0
            device = self.devices.setdefault(
                (result["device"] or "-", result["build"] or "-"),
                {"inputs": 0, "events": 0, "fatal_requests": 0, "counts": {}})
            device["inputs"] += 1
            device["events"] += result["summary"]["events"]
            device["fatal_requests"] += result["summary"]["fatalCount"]
            for group in result["summary"]["counts"]:
                key = group["operation"] + "/mode " + group["sensorMode"]
                device["counts"][key] = device["counts"].get(key, 0) + group["count"]
        for report in result["inputs"]:
            self.inputs.append(dict(report, device=result["device"], build=result["build"]))
            self.input_lines.write(json.dumps(self.inputs[-1]) + "\n")
            if report.get("error"):
                self.failures.append({"input": result["input"],
                                      "reason": _without_name(report["error"], result["input"]),
                                      "events_kept": report["events"]})
        if result["summary"] is None:
            reason = result.get("reason") or _reason(result["messages"], result["input"])
            self.failures.append({"input": result["input"],
                                  "reason": _without_name(reason, result["input"]), "events_kept": 0})

    def close(self) -> None:
        self.events.close()
        self.rows.close()
        self.input_lines.close()
        with open(os.path.join(self.folder, "summary.json"), "w", encoding="utf-8") as f:
            json.dump(self.merge.summary(), f, indent=1)
            f.write("\n")
        _write_csv(os.path.join(self.folder, "failures.csv"), self.failures,
                   ["input", "reason", "events_kept"])
        operations = sorted({k for d in self.devices.values() for k in d["counts"]})
        rows = [dict({"device": k[0], "build": k[1], "inputs": d["inputs"], "events": d["events"],
                      "fatal_requests": d["fatal_requests"]}, **d["counts"])
                for k, d in sorted(self.devices.items())]
        _write_csv(os.path.join(self.folder, "devices.csv"), rows,
                   ["device", "build", "inputs", "events", "fatal_requests"] + operations)


def _without_name(reason: str, path: str) -> str:
    return reason[len(path) + 2:] if reason.startswith(path + ": ") else reason


def _reason(messages: str, path: str) -> str:
    lines = [line.replace("croputil log: ", "", 1) for line in messages.splitlines() if line]
    return "; ".join(lines) or f"{path}: croputil log's reader gave no report"


def _write_csv(path: str, rows: Iterable[Dict[str, Any]], columns: List[str]) -> None:
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.DictWriter(f, columns, lineterminator="\n", restval=0)
        writer.writeheader()
        for row in rows:
            writer.writerow({k: _cell(v) for k, v in row.items()})


class Progress:
    """A tqdm bar on a terminal (inputs done of total, events, failures); on anything else, only
    the final line."""

    def __init__(self, total: int, stream: Any) -> None:
        self.bar = None
        if stream.isatty():
            from tqdm import tqdm  # type: ignore[import]

            self.bar = tqdm(total=total, unit="input", file=stream, dynamic_ncols=True,
                            desc="fleet")

    def update(self, events: int, failures: int) -> None:
        if self.bar is not None:
            self.bar.set_postfix_str(f"{events} events, {failures} failed", refresh=False)
            self.bar.update(1)

    def close(self) -> None:
        if self.bar is not None:
            self.bar.close()


def run_fleet(inputs: Sequence[str], out: str, client: Any, options: Dict[str, Any],
              reader: Callable[[str, Dict[str, Any]], Dict[str, Any]] = read_input,
              stream: Any = sys.stderr, timeout: Optional[float] = None) -> Tuple[int, Outputs]:
    """Submits one task per input to `client`, writes each result once it and those before it
    are in, and returns the exit status and the outputs written. TimeoutError when the results
    are not all in after `timeout` seconds."""
    import threading

    from distributed import as_completed

    outputs = Outputs(out)
    in_order = _InOrder(inputs, outputs, Progress(len(inputs), stream))
    # One map call: the scheduler takes the whole graph at once instead of one update per input.
    futures = client.map(reader, inputs, options=options,
                         key=[f"croputil-log-{i}-{path}" for i, path in enumerate(inputs)])
    index = {f.key: i for i, f in enumerate(futures)}
    # At the deadline the tasks not done are cancelled: they come out as failures, and the run
    # ends with TimeoutError once what was read is written.
    expired = threading.Event()

    def expire() -> None:
        expired.set()
        client.cancel([f for f in futures if not f.done()])

    timer = threading.Timer(timeout, expire) if timeout is not None else None
    if timer is not None:
        timer.daemon = True
        timer.start()
    # A worker holds the input it reads and the next one, so that it never waits on the
    # scheduler between inputs; when it dies, both count a death. An input given up on for its
    # workers' deaths may only have stood beside the one that killed them: it is read once more,
    # alone, once every other input is in, and reported only if it kills that worker too.
    killed: List[Tuple[int, Any]] = []
    try:
        for batch in as_completed(futures).batches():
            batch = sorted(batch, key=lambda f: index[f.key])
            for future, result in zip(batch, _results(client, batch)):
                if type(result).__name__ == "KilledWorker" and not expired.is_set():
                    killed.append((index[future.key], result))
                else:
                    in_order.take(index[future.key], result)
        for i, result in killed:
            if not expired.is_set():
                alone = client.submit(reader, inputs[i], options, pure=False,
                                      key=f"croputil-log-{i}-alone-{inputs[i]}")
                futures.append(alone)
                if expired.is_set():
                    alone.cancel()
                (result,) = _results(client, [alone])
            in_order.take(i, result)
    finally:
        if timer is not None:
            timer.cancel()
        in_order.close()
        outputs.close()
    if expired.is_set():
        raise TimeoutError(f"the inputs were not all read in {timeout} s")
    if outputs.failures:
        return EXIT_USAGE, outputs
    return (EXIT_DISAGREES if outputs.disagrees else EXIT_OK), outputs


def _results(client: Any, futures: List[Any]) -> List[Any]:
    """The results of finished futures, or the exception each ended with, and the futures
    released. Fetched together; one at a time when one of them fails (its task failed, or its
    result was lost with its worker and the task then failed when run again)."""
    try:
        results = list(client.gather(futures))
    except Exception:  # KilledWorker, CancelledError, the task's own exception
        results = []
        for future in futures:
            try:
                results.append(future.result())
            except Exception as error:
                results.append(error)
    for future in futures:
        future.release()
    return results


class _InOrder:
    """Task results written to the outputs in the order of the inputs, whatever order they come
    in. A result that comes before those of earlier inputs is held: in memory up to
    MEMORY_RESULTS of them, beyond that pickled to a temporary file (an input read again alone
    at the end holds back every result after it)."""

    MEMORY_RESULTS = 256

    def __init__(self, inputs: Sequence[str], outputs: Outputs, progress: Progress) -> None:
        self.inputs, self.outputs, self.progress = inputs, outputs, progress
        self.written = self.failed = self.events = 0
        self.memory: Dict[int, Dict[str, Any]] = {}
        self.spilled: Dict[int, int] = {}
        self.spill: Optional[Any] = None

    def take(self, i: int, result: Any) -> None:
        """Input i's result (or the exception its task ended with) kept, and every result that
        is next in the order of the inputs written."""
        if isinstance(result, BaseException):
            result = self._failure(i, result)
        self.failed += result["summary"] is None or any(r.get("error") for r in result["inputs"])
        self.events += len(result["events"])
        self._hold(i, result)
        while self.written in self.memory or self.written in self.spilled:
            self.outputs.add(self._release(self.written))
            self.written += 1
        self.progress.update(self.events, self.failed)

    def close(self) -> None:
        self.progress.close()
        if self.spill is not None:
            self.spill.close()

    def _failure(self, i: int, error: BaseException) -> Dict[str, Any]:
        name = type(error).__name__
        reason = (f"the worker reading it died, and so did each worker it was given to again, "
                  f"the last with nothing else to read ({name}: {error})" if name == "KilledWorker"
                  else f"the task failed: {name}: {error}")
        return {"input": self.inputs[i], "status": EXIT_USAGE, "messages": "", "events": [],
                "rows": "", "inputs": [], "summary": None, "reason": reason, "device": None,
                "build": None}

    def _hold(self, i: int, result: Dict[str, Any]) -> None:
        if i == self.written or len(self.memory) < self.MEMORY_RESULTS:
            self.memory[i] = result
            return
        if self.spill is None:
            self.spill = tempfile.TemporaryFile(prefix="zyrcam-fleet-")
        self.spill.seek(0, os.SEEK_END)
        self.spilled[i] = self.spill.tell()
        pickle.dump(result, self.spill, protocol=pickle.HIGHEST_PROTOCOL)

    def _release(self, i: int) -> Dict[str, Any]:
        if i in self.memory:
            return self.memory.pop(i)
        assert self.spill is not None
        self.spill.seek(self.spilled.pop(i))
        result: Dict[str, Any] = pickle.load(self.spill)
        return result


def start_fork_server() -> None:
    """Starts the server that local_cluster's worker processes are forked from, and has it import
    Dask and this module while the caller goes on (it would otherwise start with the first worker,
    and import them then)."""
    import multiprocessing
    import multiprocessing.forkserver

    multiprocessing.get_context("forkserver").set_forkserver_preload(
        ["distributed", "zyrcam_croputils.fleet"])
    multiprocessing.forkserver.ensure_running()


def local_cluster(workers: int, space: Optional[str] = None) -> Any:
    """A LocalCluster of `workers` one-thread worker processes on 127.0.0.1, without a dashboard,
    configured as the command runs it (Dask's configuration of this process is set for it).
    `space`: the folder of the workers' scratch files (Dask's own by default)."""
    import dask
    from distributed import LocalCluster

    dask.config.set(LOCAL_CLUSTER_CONFIG)
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        dashboard_address=None, scheduler_port=0, silence_logs=40,
                        local_directory=space)


def _parser() -> argparse.ArgumentParser:
    doc = __doc__ or ""
    parser = argparse.ArgumentParser(
        prog="python3 -m zyrcam_croputils.fleet", description=doc.split("\n\n")[1],
        epilog="\n\n".join(doc.split("\n\n")[2:]), formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("inputs", nargs="+", metavar="INPUT",
                        help="a bugreport or capture (.txt, .gz, .zip), a folder, or a glob pattern")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, tcp://HOST:8786")
    where.add_argument("--workers", type=int, metavar="N",
                       help="LocalCluster worker processes (default: one per core)")
    parser.add_argument("--out", required=True, metavar="DIR", help="the folder written")
    parser.add_argument("--recheck", action="store_true", help="as croputil log --recheck")
    parser.add_argument("--operation", action="append", metavar="NAME", help="as croputil log")
    for name in ("sensor", "mode", "pid", "tid"):
        parser.add_argument("--" + name, type=int, metavar="N", help="as croputil log")
    parser.add_argument("--since", metavar="TIME", help="as croputil log")
    parser.add_argument("--until", metavar="TIME", help="as croputil log")
    parser.add_argument("--timeout", type=float, default=30, metavar="S",
                        help="seconds to wait for the scheduler (default 30)")
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    try:
        args = parser.parse_args(argv)
    except SystemExit as exit:
        return EXIT_USAGE if exit.code else EXIT_OK
    if args.workers is not None and args.workers < 1:
        print(f"fleet: --workers {args.workers}: expected a whole number of at least 1", file=sys.stderr)
        return EXIT_USAGE
    options: Dict[str, Any] = {"recheck": args.recheck}
    for name in ("operation", "sensor", "mode", "pid", "tid", "since", "until"):
        if getattr(args, name) is not None:
            options[name] = getattr(args, name)
    inputs = expand_inputs(args.inputs)
    if not inputs:
        print("fleet: no inputs: the folders and patterns named hold no files", file=sys.stderr)
        return EXIT_USAGE
    # The filters are checked once here by croputil log's reader (over an empty file), before
    # any task runs.
    from ._native import run_log

    with tempfile.NamedTemporaryFile() as empty:
        status, _, err = run_log([empty.name], **options)
    if status != EXIT_OK:
        print("fleet: " + err.decode("utf-8", "replace").strip().replace("croputil log: ", ""),
              file=sys.stderr)
        return EXIT_USAGE
    try:
        os.makedirs(args.out, exist_ok=True)
    except OSError as error:
        print(f"fleet: --out {args.out}: cannot make the folder: {error.strerror}", file=sys.stderr)
        return EXIT_CANNOT_RUN
    if not args.scheduler:
        start_fork_server()

    import logging

    import dask
    from distributed import Client

    # Standard error carries the progress bar and the final line; Dask's own notes only when
    # they are errors.
    logging.getLogger("distributed").setLevel(logging.ERROR)

    # The local workers' scratch files in a folder of this run's own: the lock files that killed
    # workers of other runs leave are not this run's to purge (nor to report), and those this
    # run's leave go with the folder.
    with tempfile.TemporaryDirectory(prefix="zyrcam-fleet-workers-") as space:
        cluster = None
        try:
            if args.scheduler:
                dask.config.set(SCHEDULER_CONFIG)
                client = Client(args.scheduler, timeout=args.timeout)
            else:
                cluster = local_cluster(args.workers or os.cpu_count() or 1, space)
                client = Client(cluster, timeout=args.timeout)
        except (OSError, TimeoutError) as error:
            print(f"fleet: cannot reach the scheduler {args.scheduler or '(local)'}: {error}",
                  file=sys.stderr)
            return EXIT_CANNOT_RUN
        try:
            status, outputs = run_fleet(inputs, args.out, client, options)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    print(f"fleet: {len(inputs)} inputs, {len(inputs) - len({f['input'] for f in outputs.failures})}"
          f" read in full, {len(outputs.failures)} failed, {outputs.event_count} events -> "
          f"{args.out}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
