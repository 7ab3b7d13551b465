"""Throughput of the fleet command (a LocalCluster of 1, 2, 4 and 8 workers) beside croputil log on
all cores, over the same generated fleet in the same run.

    PYTHONPATH=build/ci/python /usr/bin/python3 bench/fleet_bench.py --croputil build/ci/tools/croputil \\
        --size-mb 2048 --folder /var/tmp/fleet

The fleet is generated once into --folder (kept and reused when it is already there). The goal: 8
workers at least 0.8 of croputil log's multi-file throughput. See bench/README.md.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet_corpus  # noqa: E402


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(r, f)) for r, _, fs in os.walk(folder) for f in fs
               if os.path.isfile(os.path.join(r, f)))


def generate(folder, size_mb):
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


def inputs_of(folder):
    from zyrcam_croputils import fleet

    return fleet.expand_inputs([folder])


def timed(command):
    start = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--croputil", required=True)
    parser.add_argument("--size-mb", type=int, default=32)
    parser.add_argument("--folder", default=os.path.join(tempfile.gettempdir(), "zyrcam-fleet-bench"))
    parser.add_argument("--workers", default="1,2,4,8")
    args = parser.parse_args()
    generate(args.folder, args.size_mb)
    inputs = inputs_of(args.folder)
    total = sum(os.path.getsize(p) for p in inputs)
    print(f"fleet: {len(inputs)} inputs, {total / 1e6:.0f} MB (as stored; gzip and zip "
          f"inputs are read uncompressed), {os.cpu_count()} cores")
    seconds = timed([args.croputil, "log", "--json", "--", *inputs])
    if seconds:
        print(f"croputil log --json, all cores:   {seconds:7.2f} s  {total / 1e6 / seconds:8.1f} MB/s")
    for workers in [int(w) for w in args.workers.split(",")]:
        out = tempfile.mkdtemp(prefix="fleet-bench-out-")
        took = timed([sys.executable, "-m", "zyrcam_croputils.fleet", args.folder, "--workers",
                      str(workers), "--out", out])
        ratio = f"  {seconds / took:5.2f} of croputil log" if seconds else ""
        print(f"fleet --workers {workers:<2}:              {took:7.2f} s  "
              f"{total / 1e6 / took:8.1f} MB/s{ratio}")
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
