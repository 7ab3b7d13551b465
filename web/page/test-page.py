#!/usr/bin/env python3
"""Opens croputil.html from file:// in headless Chromium, drives it (page-test.js) and checks what it
shows against croputil:

- the page loads with no console message;
- for a table of requests, the page's output is croputil's for the command line it prints;
- pointer events that drag the crop's edge and body change the crop, and the result is croputil's
  for the dragged crop (the update times are printed);
- a capture dropped as text, .gz and .zip gives the rows of `croputil log --json`;
- the page's performance entries hold no request but the page itself.

  test-page.py --page croputil.html --croputil CMD... --chromium /usr/bin/chromium --work DIR"""
import argparse
import base64
import gzip
import io
import json
import os
import shlex
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

# Each form state and the croputil arguments it stands for.
LINE = ("12-23 22:52:39.123  1234  1234 W zyrcam-croputils: [refineOutOfBound] out of Bound, "
        "please check crop region {-10, 20-100x50}")
REQUESTS = [
    ({"op": "refine", "crop": "-100,20,1000,500", "max": "1920x1080", "min": "640x480"},
     ["refine", "--crop", "-100,20,1000,500", "--max", "1920x1080", "--min", "640x480"]),
    ({"op": "refine", "crop": "{0,0-4000x3000}", "frame": "sensor", "sensor": "0", "mode": "2", "min": "640x480"},
     ["refine", "--crop", "{0,0-4000x3000}", "--sensor", "0", "--mode", "2", "--min", "640x480"]),
    ({"op": "out-of-bound", "crop": LINE, "max": "1920x1080"},
     ["out-of-bound", "--crop", LINE, "--max", "1920x1080"]),
    ({"op": "fit-max", "crop": "0,0,3840,2160", "max": "1920x1080"},
     ["fit-max", "--crop", "0,0,3840,2160", "--max", "1920x1080"]),
    ({"op": "aspect", "crop": "0,0,1000,1000", "ref": "1920x1080"},
     ["aspect", "--crop", "0,0,1000,1000", "--ref", "1920x1080"]),
    ({"op": "p1-min", "crop": "-5,-5,100,100", "max": "1920x1080", "min": "64x48"},
     ["p1-min", "--crop", "-5,-5,100,100", "--max", "1920x1080", "--min", "64x48"]),
    ({"op": "p1-min", "crop": "0,0,100,100", "max": "1920x1080", "min": "640x480", "bin": "0"},
     ["p1-min", "--crop", "0,0,100,100", "--max", "1920x1080", "--min", "640x480", "--bin", "0"]),
    ({"op": "transform", "crop": "100.5,200.25,1920,1080", "float": "1", "sensor": "0", "mode": "1"},
     ["transform", "--crop", "100.5,200.25,1920,1080", "--float", "--sensor", "0", "--mode", "1"]),
    ({"op": "transform", "crop": "0,0,100,100", "sensor": "0", "mode": "7"},
     ["transform", "--crop", "0,0,100,100", "--sensor", "0", "--mode", "7"]),
    ({"op": "transform-other", "crop": "10,20,1000,750", "sensor": "0", "from": "0", "to": "2"},
     ["transform-other", "--crop", "10,20,1000,750", "--sensor", "0", "--from", "0", "--to", "2"]),
    ({"op": "refine", "crop": "0.5,0,1920.25,1080", "float": "1", "max": "1920x1080", "min": "640x480", "short": "1"},
     ["refine", "--crop", "0.5,0,1920.25,1080", "--float", "--max", "1920x1080", "--short"]),
]
DRAG = {"op": "refine", "crop": "100,100,1000,500", "max": "1920x1080", "min": "640x480"}


def normalised_events(text):
    events = json.loads(text)["events"]
    for event in events:
        for key in ("input", "where", "entry"):
            event.pop(key, None)
    return events


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--croputil", required=True, help="the croputil command line, shell words")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--node", default="node")
    parser.add_argument("--capture", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    croputil = shlex.split(options.croputil)
    work = Path(options.work)
    work.mkdir(parents=True, exist_ok=True)

    capture = Path(options.capture).read_bytes()
    zipped = io.BytesIO()
    with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("version.txt", "1")
        archive.writestr("bugreport-device-2024-01-01.txt", capture)
    captures = [
        {"name": "capture.txt", "base64": base64.b64encode(capture).decode()},
        {"name": "capture.txt.gz", "base64": base64.b64encode(gzip.compress(capture)).decode()},
        {"name": "bugreport.zip", "base64": base64.b64encode(zipped.getvalue()).decode()},
    ]
    setup = "const PAGE_TEST = " + json.dumps({"requests": [state for state, _ in REQUESTS], "drag": DRAG, "captures": captures}) + ";\n"
    page = Path(options.page).read_text(encoding="utf-8")
    script = (Path(__file__).parent / "page-test.js").read_text(encoding="utf-8")
    test_page = work / "croputil-test.html"
    test_page.write_text(page.replace("</body>", "<script>" + setup + script + "</script>\n</body>"),
                         encoding="utf-8")

    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        done = subprocess.run([options.node, str(Path(__file__).parent / "drive-chromium.js"),
                               options.chromium, test_page.as_uri(), profile, "240"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
    failures = []
    try:
        driven = json.loads(done.stdout)
    except ValueError:
        sys.exit(f"drive-chromium.js gave no result:\n{done.stdout}\n{done.stderr}")
    if driven["console"]:
        failures.append("console messages:\n  " + "\n  ".join(driven["console"]))
    results = driven["results"]
    if results is None:
        sys.exit(f"the page's test did not finish: {driven.get('error')}; console: {driven['console']}")
    failures += results["errors"]
    if results["stage"] != "done":
        failures.append(f"the page's test stopped after the stage {results['stage']!r}")

    def croputil_run(args):
        run = subprocess.run(croputil + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return run.returncode, run.stdout

    for request, (_, expected_args) in zip(results["requests"], REQUESTS):
        if request["args"] != expected_args:
            failures.append(f"the page ran croputil {shlex.join(request['args'])}; the form stands "
                            f"for croputil {shlex.join(expected_args)}")
        status, out = croputil_run(expected_args + ["--trace", "--svg", str(work / "picture.svg")])
        if (status, out) != (request["status"], request["out"]):
            failures.append(f"croputil {shlex.join(request['args'])}: page gave status {request['err']} "
                            f"{request['status']}:\n{request['out']}\ncroputil gave {status}:\n{out}")
    print(f"requests: {len(results['requests'])} compared with croputil")

    drag = results["drag"]
    if drag is None:
        failures.append("no drag result")
    else:
        print(f"drag: {drag['before']} -> edge {drag['afterEdge']} -> body {drag['afterBody']}; "
              f"update times (ms): {drag['updateMs']}")
        if not (drag["before"] != drag["afterEdge"] != drag["afterBody"]):
            failures.append(f"the drag did not change the crop: {drag}")
        status, out = croputil_run(drag["args"] + ["--trace", "--svg", str(work / "picture.svg")])
        if (status, out) != (drag["status"], drag["out"]):
            failures.append(f"after the drag the page shows\n{drag['out']}\ncroputil gives\n{out}")

    log_path = work / "capture.txt"
    log_path.write_bytes(capture)
    status, expected = croputil_run(["log", "--json", str(log_path)])
    expected_events = normalised_events(expected)
    for log in results["logs"]:
        try:
            events = normalised_events(log["json"])
        except (ValueError, KeyError) as error:
            failures.append(f"{log['name']}: no JSON rows ({error}); status {log['status']}")
            continue
        if events != expected_events:
            failures.append(f"{log['name']}: rows differ from croputil log --json:\n{events}\n{expected_events}")
        if not log["reportHasTable"] or log["progress"] != 1:
            failures.append(f"{log['name']}: report table {log['reportHasTable']}, progress {log['progress']}")
        print(f"log {log['name']}: {len(events)} rows, {log['status']}")

    others = [e for e in results["entries"] if e["name"] != test_page.as_uri()]
    if others:
        failures.append(f"requests besides the page: {others}")
    print(f"performance entries: {results['entries']}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
