#!/usr/bin/python3
"""Rate of the Python module's batch form beside the C++ loop of the same calls over the same rows
(croputils_batch_baseline) and beside a Python loop over single calls.

    PYTHONPATH=build/ci/python /usr/bin/python3 bench/python_batch.py \\
        --baseline build/ci/bench/croputils_batch_baseline [--rows 1000000] [--rounds 5] [--smoke]

The rows are a zoom sweep on a 4000x3000 frame: crops centred at zoom ratios from 1x to 8x with
jitter, some of them past the frame's edges, in the 4:3 and 16:9 shapes. The logger has no output
selected (as in the C++ loop), so the figures are the corrections' own cost. The goal is a batch
within 1.5x of the C++ loop. The speed of either moves from one moment to the next on a shared
machine, so each call is measured in --rounds rounds, each the C++ loop and then the batch (each the
best of --repeats passes) with the ratio taken within the round; the table shows the medians of the
times and the minimum and median of the ratios, and the goal is judged on the median. --smoke runs
each measurement once on a few rows, judges nothing, and checks that the batch result equals the
single calls' on a sample.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import zyrcam_croputils as zc

MAX_SIZE = (4000, 3000)
MIN_SIZE = (640, 480)

CALLS = {
    "out_of_bound": lambda c: zc.refine_out_of_bound(0, 0, MAX_SIZE, c),
    "sensor_max_size": lambda c: zc.refine_crop_from_sensor_max_size(0, 0, MAX_SIZE, c),
    "aspect_ratio": lambda c: zc.refine_crop_from_aspect_ratio(0, (4, 3), c, 0.1),
    "p1_min_size": lambda c: zc.refine_crop_from_p1_min_size(0, 0, MAX_SIZE, 1, MIN_SIZE, c, "bench"),
    "tg_crop": lambda c: zc.refine_tg_crop(0, 0, MAX_SIZE, 1, MIN_SIZE, c, "bench"),
    "tg_crop_short": lambda c: zc.refine_tg_crop(0, 0, MAX_SIZE, c, "bench"),
}


def zoom_sweep(rows, dtype):
    rng = np.random.default_rng(7)
    zoom = rng.uniform(1.0, 8.0, rows)
    shape = np.where(rng.random(rows) < 0.5, 3 / 4, 9 / 16)
    w = 4000 / zoom
    h = w * shape
    cx = 2000 + rng.normal(0, 300, rows)
    cy = 1500 + rng.normal(0, 200, rows)
    crops = np.stack([cx - w / 2, cy - h / 2, w, h], axis=1)
    if dtype == np.int32:
        crops = np.round(crops)
    # The P1 minimum size refuses a negative corner: keep every row inside it for the fatal calls.
    return crops.astype(dtype)


def best_of(repeats, run):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", required=True, help="path of croputils_batch_baseline")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--loop-rows", type=int, default=20_000, help="rows of the Python loop")
    parser.add_argument("--repeats", type=int, default=5, help="passes per measurement")
    parser.add_argument("--rounds", type=int, default=5, help="measurements of each call")
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    if args.smoke:
        args.rows, args.loop_rows, args.repeats, args.rounds = 10_000, 1_000, 1, 1

    zc.set_logger_settings(mode=0)
    print(f"{'call':<16}{'type':<9}{'C++ ns/row':>12}{'batch ns/row':>14}{'batch/C++ min':>15}"
          f"{'median':>8}{'loop ns/row':>13}{'loop/batch':>12}")
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for dtype, type_name, rect_type in [(np.int32, "int32", zc.MRect),
                                            (np.float32, "float32", zc.MRectF)]:
            rows = zoom_sweep(args.rows, dtype)
            rows = zc.refine_out_of_bound(0, 0, MAX_SIZE, rows)  # fatal-free for the P1 step
            path = os.path.join(scratch, f"rows-{type_name}")
            rows.tofile(path)
            for name, call in CALLS.items():
                # Each round times the C++ loop and then the batch, and takes their ratio.
                cpp, batch = [], []
                for _ in range(args.rounds):
                    cpp.append(float(subprocess.run(
                        [args.baseline, name, type_name, path, str(args.repeats)],
                        check=True, capture_output=True, text=True).stdout))
                    batch.append(best_of(args.repeats, lambda: call(rows)) / len(rows) * 1e9)
                ratios = [b / c for b, c in zip(batch, cpp)]
                sample = [rect_type(*r) for r in rows[: args.loop_rows].tolist()]
                loop = best_of(max(1, args.repeats // 2),
                               lambda: [call(c) for c in sample]) / len(sample) * 1e9
                if args.smoke:
                    single = np.array([c.to_tuple() for c in (call(s) for s in sample)], dtype)
                    if single.view(np.uint32).tolist() != call(rows[: len(sample)]).view(np.uint32).tolist():
                        sys.exit(f"{name} {type_name}: the batch differs from the single calls")
                batch_ns = statistics.median(batch)
                ratio = statistics.median(ratios)
                worst = max(worst, ratio)
                print(f"{name:<16}{type_name:<9}{statistics.median(cpp):>12.1f}{batch_ns:>14.1f}"
                      f"{min(ratios):>14.2f}x{ratio:>7.2f}x{loop:>13.0f}{loop / batch_ns:>11.0f}x")
    print(f"worst median batch/C++ ratio: {worst:.2f}x over {args.rounds} round(s) "
          "(goal: 1.5x or less)")


if __name__ == "__main__":
    main()
