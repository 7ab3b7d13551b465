"""A generated fleet of device logs for the fleet command's tests and benchmark: captures and
bugreports of several devices and builds, in several logcat formats, plain, gzip and zip, some cut
anywhere and a few hostile ones. The library's lines are the library's own: a child process runs
the package's calls with liblog's standard-error form on and its lines are re-printed with the
prefixes that logcat writes.

    make_fleet(folder, count, seed=..., filler=...) -> list of the paths written
"""

import gzip
import os
import random
import re
import subprocess
import sys
import zipfile
from typing import Dict, List, Tuple

# Library calls that log: out-of-bound pairs, fit-max, aspect warnings and a refused p1-min request.
_CALLS = r"""
import sys
import numpy as np
import zyrcam_croputils as zc
zc.set_logger_settings(mode=0x1, details_level=5, details_mask=0x01001000)
for k in range(12):
    rows = np.array([[-10 * k - 1, 20, 100, 50], [0, 0, 4000 + k, 3000], [1900, 1050 + k, 100, 50]], np.int32)
    zc.refine_tg_crop(k % 4, k % 3, (1920, 1080), rows, "cam%d" % k)
    sys.stderr.write("--call--\n")
    zc.refine_crop_from_aspect_ratio(k % 4, (4, 3), zc.MRectF(0, 0, 1920 - k, 1080), 0.1)
    sys.stderr.write("--call--\n")
    try:
        zc.refine_crop_from_p1_min_size(k % 4, 0, (4000, 3000), 1, (640, 480), zc.MRect(-1 - k, 0, 700, 500), "cam")
    except zc.CropRequestError:
        pass
    sys.stderr.write("--call--\n")
"""

_HOST_LINE = re.compile(r"^(\S+) ([VDIWEF]) \d\d-\d\d \d\d:\d\d:\d\d +\d+ +\d+ (.*)$")

DEVICES = [("sable", "ZQ1A.240105.002"), ("sable", "ZQ2A.240301.011"), ("onyx", "ZQ1A.240105.002"),
           ("garnet", "ZP3B.231201.007"), ("umber", "ZQ2A.240301.011")]
FORMATS = ["threadtime", "threadtime-year", "time", "brief", "host"]


def library_requests(python: str = sys.executable) -> List[List[Tuple[str, str, str]]]:
    """The library's lines of each call: (tag, priority, message)."""
    run = subprocess.run([python, "-c", _CALLS], capture_output=True, text=True, check=True,
                         timeout=120)
    requests: List[List[Tuple[str, str, str]]] = [[]]
    for line in run.stderr.splitlines():
        if line == "--call--":
            requests.append([])
            continue
        match = _HOST_LINE.match(line)
        if match:
            requests[-1].append((match.group(1), match.group(2), match.group(3)))
    return [r for r in requests if r]


def _prefix(form: str, when: float, year: int, pid: int, tid: int, priority: str, tag: str) -> str:
    day = 1 + int(when // 86400) % 28
    seconds = when % 86400
    clock = "%02d:%02d:%06.3f" % (seconds // 3600, seconds % 3600 // 60, seconds % 60)
    date = "12-%02d" % day
    if form == "threadtime":
        return f"{date} {clock} {pid:5d} {tid:5d} {priority} {tag}: "
    if form == "threadtime-year":
        return f"{year}-{date} {clock} {pid:5d} {tid:5d} {priority} {tag}: "
    if form == "time":
        return f"{date} {clock} {priority}/{tag}({pid:5d}): "
    if form == "brief":
        return f"{priority}/{tag}({pid:5d}): "
    return f"{tag} {priority} {date} {clock[:8]} {pid:5d} {tid:5d} "


def _log_text(rng: random.Random, requests, form: str, events: int, filler: int) -> str:
    """A log of `events` library requests from a few threads interleaved, among `filler` lines of
    other programs; now and then a time that goes back (a new boot)."""
    when = rng.uniform(0, 20 * 86400)
    year = rng.choice([2023, 2024])
    threads = [(rng.choice([rng.randint(1, 9), rng.randint(10, 99999), rng.randint(100000, 4194304)]),
                0) for _ in range(rng.randint(1, 3))]
    threads = [(pid, pid + rng.randint(0, 50)) for pid, _ in threads]
    pending: Dict[int, List[Tuple[str, str, str]]] = {}
    todo = [rng.choice(requests) for _ in range(events)]
    lines: List[str] = []
    other = filler
    while todo or any(pending.values()) or other > 0:
        when += rng.uniform(0.0005, 0.05)
        if rng.random() < 0.002:
            when -= rng.uniform(10, 1000)  # a reboot: the clock starts again
            when = max(when, 0.0)
            pending.clear()
        choice = rng.random()
        if other > 0 and (choice < 0.7 or (not todo and not any(pending.values()))):
            other -= 1
            pid = rng.randint(1, 30000)
            lines.append(_prefix(form, when, year, pid, pid, "I", "ActivityManager")
                         + "Start proc %d:com.example.app/u0a%d" % (pid, rng.randint(1, 300)))
            continue
        index = rng.randrange(len(threads))
        if not pending.get(index):
            if not todo:
                continue
            pending[index] = list(todo.pop())
        tag, priority, message = pending[index].pop(0)
        pid, tid = threads[index]
        lines.append(_prefix(form, when, year, pid, tid, priority, tag) + message)
    return "\n".join(lines) + "\n"


def _bugreport(device: str, build: str, body: str) -> str:
    fingerprint = f"zyrcam/{device}/{device}:14/{build}/1100{len(build)}:user/release-keys"
    return ("========================================================\n"
            "== dumpstate: 2024-03-02 10:11:12\n"
            "========================================================\n\n"
            f"Build: {build}\nBuild fingerprint: '{fingerprint}'\nBootloader: {device}-1.2\n\n"
            "------ SYSTEM LOG (logcat -v threadtime -v printable -v uid -d *:v) ------\n"
            + body + "------ 0.512s was the duration of 'SYSTEM LOG' ------\n")


def make_fleet(folder: str, count: int, seed: int = 1, filler: int = 200,
               python: str = sys.executable) -> List[str]:
    """Writes `count` inputs into `folder` (sub-folders per day) and returns their paths. About one
    in eight is cut at a random byte, and one in forty is hostile (bytes that are no log, a zip
    that is no zip, a link to nothing)."""
    rng = random.Random(seed)
    requests = library_requests(python)
    paths = []
    for n in range(count):
        device, build = rng.choice(DEVICES)
        day = os.path.join(folder, "day%d" % (n % 3))
        os.makedirs(day, exist_ok=True)
        kind = rng.choice(["capture", "bugreport", "bugreport-gz", "bugreport-zip"])
        form = "threadtime" if kind != "capture" else rng.choice(FORMATS)
        body = _log_text(rng, requests, form, rng.randint(0, 40), rng.randint(0, filler))
        stem = f"bugreport-{device}-{build}-2024-03-{n % 28 + 1:02d}-{n:05d}"
        if kind == "capture":
            path = os.path.join(day, f"logcat-{n:05d}.txt")
            data = body.encode()
        elif kind == "bugreport":
            path = os.path.join(day, stem + ".txt")
            data = _bugreport(device, build, body).encode()
        elif kind == "bugreport-gz":
            path = os.path.join(day, stem + ".txt.gz")
            data = gzip.compress(_bugreport(device, build, body).encode(), mtime=0)
        else:
            path = os.path.join(day, stem + ".zip")
            tmp = path + ".part"
            with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("main_entry.txt", stem + ".txt")
                z.writestr(stem + ".txt", _bugreport(device, build, body))
                z.writestr("version.txt", "2.0")
            with open(tmp, "rb") as f:
                data = f.read()
            os.remove(tmp)
        if rng.random() < 0.125 and kind != "bugreport-zip":
            data = data[:rng.randint(0, len(data))]
        hostile = rng.random() < 0.025
        if hostile:
            path = os.path.join(day, f"hostile-{n:05d}" + rng.choice([".zip", ".bin", ".lnk"]))
            if path.endswith(".lnk"):
                os.symlink(os.path.join(day, "nothing-here"), path)
                paths.append(path)
                continue
            data = (b"PK\x03\x04" if path.endswith(".zip") else b"") + bytes(
                rng.randrange(256) for _ in range(rng.randint(0, 4000)))
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


if __name__ == "__main__":
    import argparse

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--filler", type=int, default=200)
    args = parser.parse_args()
    print(len(make_fleet(args.folder, args.count, args.seed, args.filler)), "inputs written")
