"""Throughput of the fleet command beside croputil log over the same generated fleet, in the same
run: croputil log on all cores, and for each worker count N, croputil log --jobs N, the fleet's
reading on a running LocalCluster of N workers, and the whole fleet command with --workers N.

    PYTHONPATH=build/ci/python /usr/bin/python3 bench/fleet_bench.py --croputil build/ci/tools/croputil \\
        --size-mb 2048 --folder /var/tmp/fleet

The fleet is generated once into --folder (kept and reused when it is already there). Each time is
the median of --repeat runs; each run of the fleet on a running cluster follows one of croputil log
--jobs N, and its ratio is the median of the runs' ratios. The fleet's merged summary is checked against croputil log's; a
difference ends the run with status 1. The goal: on a running cluster of 8 workers, at least 0.8 of
the throughput of croputil log --jobs 8. See bench/README.md.
"""

import argparse
import importlib
import json
import logging
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Any, Callable, List, Optional, Tuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet_corpus  # noqa: E402

GOAL_WORKERS, GOAL_RATIO = 8, 0.8


def folder_bytes(folder: str) -> int:
    return sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(folder) for f in fs
               if os.path.isfile(os.path.join(r, f)))


def generate(folder: str, size_mb: int) -> None:
    marker = folder.rstrip("/") + ".size-mb"
    if os.path.exists(marker) and open(marker).read() == str(size_mb):
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # Inputs of 10-20 MB of text, the size of a bugreport's log sections: generate a few and copy them
    # under other names until the fleet has the size asked for.
    per_input_filler = 200000 if size_mb >= 64 else 2000
    # Hostile inputs stay out: croputil log refuses a whole run with one input it cannot open.
    seed_folder = tempfile.mkdtemp(prefix="fleet-bench-seed-")
    seeds = fleet_corpus.make_fleet(seed_folder, 24, seed=3, filler=per_input_filler)
    seeds = [p for p in seeds if "hostile" not in p]
    n = 0
    while folder_bytes(folder) < size_mb * 1e6:
        for path in seeds:
            base = os.path.basename(path)
            copy = os.path.join(folder, "copy%03d" % (n // 500), "%05d-%s" % (n, base))
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copyfile(path, copy)
            n += 1
    shutil.rmtree(seed_folder)
    with open(marker, "w") as f:
        f.write(str(size_mb))


def median_of(repeat: int, run: Callable[[], float]) -> float:
    return statistics.median(run() for _ in range(repeat))


def timed(command: List[str], stdout: Any = subprocess.DEVNULL) -> float:
    start = time.monotonic()
    subprocess.run(command, stdout=stdout, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - start


def croputil_summary(croputil: str, inputs: List[str]) -> Any:
    run = subprocess.run([croputil, "log", "--json", "--", *inputs], capture_output=True, check=False)
    return json.loads(run.stdout)["summary"]


def running_cluster(workers: int, inputs: List[str], repeat: int,
                    croputil_jobs: List[str]) -> Tuple[float, float, float, float, float, Any]:
    """The fleet's reading on a LocalCluster that is already up, its modules imported on every
    worker, as a team's long-running cluster serves it, each run after one of `croputil_jobs`
    (croputil log with as many jobs), so that both meet the machine in the same state. Returns
    the median seconds of croputil log and of run_fleet, the median of the runs' ratios, the
    cluster's start and stop, and the merged summary of the last run."""
    from distributed import Client
    from zyrcam_croputils import fleet

    logging.getLogger("distributed").setLevel(logging.ERROR)
    start = time.monotonic()
    cluster = fleet.local_cluster(workers)
    client = Client(cluster)
    client.run(importlib.import_module, "zyrcam_croputils.fleet")
    started = time.monotonic() - start
    summaries, croputil_seconds, fleet_seconds, ratios = [], [], [], []
    try:
        for _ in range(repeat):
            croputil_seconds.append(timed(croputil_jobs))
            out = tempfile.mkdtemp(prefix="fleet-bench-out-")
            begin = time.monotonic()
            with open(os.devnull, "w") as quiet:
                _, outputs = fleet.run_fleet(inputs, out, client, {}, stream=quiet)
            fleet_seconds.append(time.monotonic() - begin)
            ratios.append(croputil_seconds[-1] / fleet_seconds[-1])
            summaries.append(outputs.merge.summary())
            shutil.rmtree(out, ignore_errors=True)
    finally:
        stop = time.monotonic()
        client.close()
        cluster.close()
        stopped = time.monotonic() - stop
    return (statistics.median(croputil_seconds), statistics.median(fleet_seconds),
            statistics.median(ratios), started, stopped, summaries[-1])


def rate(megabytes: float, seconds: float) -> str:
    return f"{seconds:7.2f} s {megabytes / seconds:7.0f} MB/s"


def main() -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("--croputil", required=True)
    parser.add_argument("--size-mb", type=int, default=32)
    parser.add_argument("--folder", default=os.path.join(tempfile.gettempdir(), "zyrcam-fleet-bench"))
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    generate(args.folder, args.size_mb)
    from zyrcam_croputils import fleet

    inputs = fleet.expand_inputs([args.folder])
    megabytes = sum(os.path.getsize(p) for p in inputs) / 1e6
    print(f"fleet: {len(inputs)} inputs, {megabytes:.0f} MB (as stored; gzip and zip inputs are read "
          f"uncompressed), {os.cpu_count()} cores, median of {args.repeat} runs")
    every_core = median_of(args.repeat, lambda: timed([args.croputil, "log", "--json", "--", *inputs]))
    print(f"croputil log --json, all cores:  {rate(megabytes, every_core)}")
    expected = croputil_summary(args.croputil, inputs)
    print(f"{'N':>2}  {'croputil log --jobs N':>24}  {'fleet, running cluster of N':>35}  "
          f"{'fleet --workers N (cluster start included)':>42}")
    goal: Optional[float] = None
    mismatches = 0
    for workers in [int(w) for w in args.workers.split(",")]:
        jobs, reading, ratio, started, stopped, summary = running_cluster(
            workers, inputs, args.repeat,
            [args.croputil, "log", "--json", "--jobs", str(workers), "--", *inputs])
        out = tempfile.mkdtemp(prefix="fleet-bench-out-")
        whole = median_of(args.repeat, lambda: timed(
            [sys.executable, "-m", "zyrcam_croputils.fleet", args.folder, "--workers", str(workers),
             "--out", out]))
        shutil.rmtree(out, ignore_errors=True)
        print(f"{workers:>2}  {rate(megabytes, jobs):>24}  {rate(megabytes, reading)} "
              f"{ratio:5.2f} of it  {rate(megabytes, whole)} {jobs / whole:5.2f} of it   "
              f"(cluster start {started:.2f} s, stop {stopped:.2f} s)")
        if summary != expected:
            mismatches += 1
            print(f"    the fleet's merged summary on {workers} worker(s) differs from croputil log's")
        if workers == GOAL_WORKERS:
            goal = ratio
    imports = median_of(args.repeat, lambda: timed(
        [sys.executable, "-c", "import distributed, zyrcam_croputils.fleet"]))
    print(f"the command's interpreter and imports: {imports:.2f} s")
    if goal is not None:
        verdict = "met" if goal >= GOAL_RATIO else "not met"
        print(f"goal: {GOAL_WORKERS} workers on a running cluster at {GOAL_RATIO} or more of croputil "
              f"log --jobs {GOAL_WORKERS}: {goal:.2f}, {verdict}")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
