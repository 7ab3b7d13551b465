#!/usr/bin/python3
"""Renders croputil's pictures (--svg) in headless Chromium and checks their labels there.

For each case of the table below, croputil draws its picture; one HTML page holds them all, and a
script in the page measures every label with getBBox(), as the browser lays it out, and checks
that
  - every label (a text, or a badge as a whole) lies inside the picture's canvas,
  - no two labels intersect,
  - no box edge (a rect of class "box", a line of class "edge") runs through a text label.
Badges sit on their own box's edge by design; they are drawn over the edges with an opaque
background, so only their overlaps with other labels count.
Chromium prints the page after the script ran (--dump-dom); the results are read back from it.

Exit status 0 when every picture passes, 1 when one fails, 77 (skipped) when Chromium is missing
or cannot start; the reason is printed.

  check-picture-labels.py --croputil PATH [--emulator CMD] [--keep DIR] [--screenshots]
"""

import argparse
import html
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# name, croputil arguments (the picture's --svg is added).
CASES = [
    ("quick_start", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                     "--min", "640x480", "--bin", "1"]),
    ("crop_at_frame_edge", ["out-of-bound", "--crop", "1900,1050,100,50", "--max", "1920x1080"]),
    ("crop_past_left_edge", ["refine", "--crop", "{-100,20-100x50}", "--sensor", "0",
                             "--mode", "2", "--min", "640x480", "--bin", "1"]),
    ("tiny_crop", ["fit-max", "--crop", "1850,1030,66,50", "--max", "1920x1080"]),
    ("tiny_crops_enlarged", ["refine", "--crop", "5,5,20,15", "--max", "1920x1080",
                             "--min", "64x48", "--bin", "1"]),
    ("fatal_bin_zero", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                        "--min", "640x480", "--bin", "0"]),
    ("fatal_corner", ["p1-min", "--crop", "-5,-5,100,100", "--ref", "1920x1080",
                      "--min", "64x48"]),
    ("fatal_min_over_max", ["refine", "--crop", "0,0,1920,1080", "--max", "1920x1080",
                            "--min", "2000x1500", "--bin", "1"]),
    ("equal_steps", ["refine", "--crop", "0,0,1920,1080", "--max", "1920x1080",
                     "--min", "640x360", "--bin", "1"]),
    ("float_text_forms", ["refine", "--short", "--float", "--crop",
                          "{0.500000,0.000000-1920.250000x1080.000000}", "--max", "1920x1080"]),
    ("aspect", ["aspect", "--crop", "0,0,4000,1000", "--ref", "640x480"]),
    ("transform", ["transform", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "2"]),
    ("transform_other", ["transform-other", "--crop", "0,0,1920,1080", "--sensor", "0",
                         "--from", "2", "--to", "1"]),
]

# Runs in the page: measures the labels of every picture and writes the findings into #results.
CHECK_SCRIPT = r"""
function edgesOf(svg) {
  const edges = [];
  for (const r of svg.querySelectorAll('rect.box')) {
    const b = r.getBBox();
    edges.push([b.x, b.y, b.x + b.width, b.y], [b.x, b.y + b.height, b.x + b.width, b.y + b.height],
               [b.x, b.y, b.x, b.y + b.height], [b.x + b.width, b.y, b.x + b.width, b.y + b.height]);
  }
  for (const l of svg.querySelectorAll('line.edge')) {
    edges.push(['x1', 'y1', 'x2', 'y2'].map(a => l[a].baseVal.value));
  }
  return edges;
}
function meets(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// An axis-parallel segment through a box; the stroke's half width counts.
function crosses(e, b) {
  const half = 1;
  const [x1, y1, x2, y2] = e;
  const left = Math.min(x1, x2) - half, right = Math.max(x1, x2) + half;
  const top = Math.min(y1, y2) - half, bottom = Math.max(y1, y2) + half;
  return left < b.x + b.width && b.x < right && top < b.y + b.height && b.y < bottom;
}
function describe(label) {
  const b = label.box;
  return JSON.stringify(label.text) + ' at ' + [b.x, b.y, b.width, b.height].map(v => v.toFixed(1)).join(',');
}
const results = {};
for (const holder of document.querySelectorAll('div.case')) {
  const svg = holder.querySelector('svg');
  const problems = [];
  const width = svg.width.baseVal.value, height = svg.height.baseVal.value;
  const labels = [];
  for (const t of svg.querySelectorAll('text')) {
    if (t.closest('g.badge')) continue;
    labels.push({text: t.textContent, box: t.getBBox(), badge: false});
  }
  for (const g of svg.querySelectorAll('g.badge')) {
    labels.push({text: 'badge ' + g.dataset.badge, box: g.getBBox(), badge: true});
  }
  for (const l of labels) {
    const b = l.box;
    if (b.x < 0 || b.y < 0 || b.x + b.width > width || b.y + b.height > height)
      problems.push('outside the canvas ' + width + 'x' + height + ': ' + describe(l));
    if (b.width === 0 || b.height === 0) problems.push('not laid out: ' + describe(l));
  }
  for (let i = 0; i < labels.length; ++i)
    for (let j = i + 1; j < labels.length; ++j)
      if (meets(labels[i].box, labels[j].box))
        problems.push('overlap: ' + describe(labels[i]) + ' and ' + describe(labels[j]));
  const edges = edgesOf(svg);
  for (const l of labels) {
    if (l.badge) continue;
    for (const e of edges)
      if (crosses(e, l.box)) {
        problems.push('box edge ' + e.map(v => v.toFixed(1)).join(',') + ' through ' + describe(l));
        break;
      }
  }
  results[holder.id] = {labels: labels.length, edges: edges.length, problems: problems};
}
document.getElementById('results').textContent = JSON.stringify(results);
"""


def find_chromium():
    configured = os.environ.get("CHROMIUM")
    if configured:
        return configured if shutil.which(configured) else None
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def run_chromium(chromium, extra, url, timeout=120):
    with tempfile.TemporaryDirectory(prefix="croputil-chromium-") as profile:
        return subprocess.run([chromium] + chromium_flags(profile) + extra + [url],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=timeout, check=False)


def draw(croputil, emulator, name, args, folder):
    path = os.path.join(folder, name + ".svg")
    done = subprocess.run(emulator + [croputil] + args + ["--svg", path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    # 0 done, 3 ended by the library's assertion: both draw a picture.
    if done.returncode not in (0, 3) or not os.path.exists(path):
        raise RuntimeError(f"{name}: croputil {shlex.join(args)} exited {done.returncode} "
                           f"without a picture:\n{done.stderr}")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text[text.index("<svg"):]


def page(pictures):
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>croputil pictures"
             "</title></head><body>"]
    for name, svg in pictures:
        parts.append(f"<div class=\"case\" id=\"{html.escape(name)}\">{svg}</div>")
    parts.append("<pre id=\"results\">not run</pre><script>" + CHECK_SCRIPT + "</script>")
    parts.append("</body></html>")
    return "\n".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--croputil", required=True)
    parser.add_argument("--emulator", default="", help="command that runs the binary, if any")
    parser.add_argument("--keep", help="write the pictures and the page into this folder")
    parser.add_argument("--screenshots", action="store_true",
                        help="with --keep, also render each picture to a PNG")
    parser.add_argument("--only", help="run only the case of this name")
    options = parser.parse_args()

    chromium = find_chromium()
    if chromium is None:
        print("croputil test skipped: no Chromium (apt-get install chromium, or set CHROMIUM)")
        return SKIPPED

    emulator = shlex.split(options.emulator)
    folder = options.keep or tempfile.mkdtemp(prefix="croputil-pictures-")
    os.makedirs(folder, exist_ok=True)
    try:
        cases = [c for c in CASES if options.only in (None, c[0])]
        if not cases:
            print(f"no case named {options.only!r}; cases: {', '.join(c[0] for c in CASES)}")
            return 2
        pictures = [(name, draw(options.croputil, emulator, name, args, folder))
                    for name, args in cases]
        page_path = os.path.join(folder, "pictures.html")
        with open(page_path, "w", encoding="utf-8") as f:
            f.write(page(pictures))

        try:
            done = run_chromium(chromium, ["--dump-dom"], "file://" + page_path)
        except (OSError, subprocess.TimeoutExpired) as error:
            print(f"croputil test skipped: Chromium ({chromium}) cannot start: {error}")
            return SKIPPED
        start = done.stdout.find("<pre id=\"results\">")
        if done.returncode != 0 or start < 0:
            print(f"croputil test skipped: Chromium ({chromium}) cannot start "
                  f"(exit status {done.returncode}): {done.stderr.strip()[-600:]}")
            return SKIPPED
        text = done.stdout[start + len("<pre id=\"results\">"):]
        text = html.unescape(text[:text.index("</pre>")])
        if text == "not run":
            print("the page's script did not run")
            return 1
        results = json.loads(text)

        failed = 0
        for name, _ in cases:
            result = results.get(name)
            if result is None:
                print(f"FAIL {name}: no result from the page")
                failed += 1
                continue
            if result["labels"] == 0 or result["edges"] == 0:
                print(f"FAIL {name}: nothing measured ({result['labels']} labels, "
                      f"{result['edges']} box edges)")
                failed += 1
                continue
            status = "ok  " if not result["problems"] else "FAIL"
            print(f"{status} {name}: {result['labels']} labels, {result['edges']} box edges")
            for problem in result["problems"]:
                print(f"     {problem}")
            failed += bool(result["problems"])

        if options.keep and options.screenshots:
            for name, svg in pictures:
                width = float(svg.split('width="', 1)[1].split('"', 1)[0])
                height = float(svg.split('height="', 1)[1].split('"', 1)[0])
                png = os.path.join(folder, name + ".png")
                run_chromium(chromium, ["--screenshot=" + png,
                                        f"--window-size={int(width)},{int(height)}"],
                             "file://" + os.path.join(folder, name + ".svg"))
        print(f"{len(cases) - failed} of {len(cases)} pictures pass"
              + (f"; pictures in {folder}" if options.keep else ""))
        return 1 if failed else 0
    finally:
        if not options.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
