#!/usr/bin/python3
"""Renders croputil's pictures (--svg) in headless Chromium and checks them as the browser lays them out.

For each case of the table below, croputil draws its picture and writes its --json; one HTML page
holds the pictures, and a script in the page measures every text, line and box as the browser lays
them out (getBBox, getBoundingClientRect at 100% zoom) and checks that
  - every text lies inside the picture's canvas and renders at least 11 px high,
  - no two texts intersect,
  - no line, arrow or box edge runs through a text,
  - each step that changed the crop (its --json before and after differ, or it ended the process)
    has a panel of its own, and only one;
and the case's own words are in the picture (a frame's name, a failure's note).
Chromium prints the page after the script ran (--dump-dom); the results are read back from it.

Exit status 0 when every picture passes, 1 when one fails, 77 (skipped) when Chromium is missing
or cannot start; the reason is printed.

  check-picture-labels.py --croputil PATH [--emulator CMD] [--keep DIR] [--screenshots] [--only NAME]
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

# name, croputil arguments (--svg and --json are added), words the picture must hold, words it
# must not hold.
CASES = [
    ("quick_start", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                     "--min", "640x480", "--bin", "1"], ["frame: maxSize 1920x1080"], []),
    ("move_at_frame_edge", ["out-of-bound", "--crop", "1900,1050,100,50", "--max", "1920x1080"],
     ["moved by -80,-20"], []),
    ("move_of_12_px_in_4000", ["out-of-bound", "--crop", "3012,0,1000,1000",
                               "--max", "4000x3000"], ["inset of the dotted square"], []),
    ("crop_past_left_edge", ["refine", "--crop", "{-100,20-100x50}", "--sensor", "0",
                             "--mode", "2", "--min", "640x480", "--bin", "1"], ["(0,0)"], []),
    ("tiny_crop", ["fit-max", "--crop", "1850,1030,66,50", "--max", "1920x1080"],
     ["inset of the dotted square"], []),
    ("tiny_crops_enlarged", ["refine", "--crop", "5,5,20,15", "--max", "1920x1080",
                             "--min", "64x48", "--bin", "1"], [], []),
    ("p1_enlargement", ["p1-min", "--crop", "100,100,32,24", "--ref", "1920x1080",
                        "--min", "64x48", "--bin", "1"], ["frame: refSize 1920x1080"],
     ["maxSize"]),
    ("fatal_bin_zero", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                        "--min", "640x480", "--bin", "0"],
     ["the library ended the request through its assertion:", "binNum"], []),
    ("fatal_corner", ["p1-min", "--crop", "-5,-5,100,100", "--ref", "1920x1080",
                      "--min", "64x48"], ["refused: left edge x=-5", "refused: top edge y=-5",
                                          "(0,0)", "out of Bound"], ["maxSize"]),
    ("fatal_min_over_max", ["refine", "--crop", "0,0,1920,1080", "--max", "1920x1080",
                            "--min", "2000x1500", "--bin", "1"],
     ["the library ended the request through its assertion:"], []),
    ("equal_steps", ["refine", "--crop", "0,0,1920,1080", "--max", "1920x1080",
                     "--min", "640x360", "--bin", "1"], ["steps that changed nothing:"], []),
    ("float_crop", ["refine", "--short", "--float", "--crop",
                    "{0.500000,0.000000-1920.250000x1080.000000}", "--max", "1920x1080"],
     ["{0.500000,0.000000-1920.250000x1080.000000}"], []),
    ("aspect", ["aspect", "--crop", "0,0,4000,1000", "--ref", "640x480"],
     ["crop coordinates (reference 640x480)"], []),
    ("fit", ["fit-max", "--crop", "0,0,4000,3000", "--max", "1920x1080"], ["scaled"], []),
    ("transform", ["transform", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "2"],
     ["frame: active array 4000x3000", "frame: TG 1920x1080 of mode 2", "activeCrop of mode 2"],
     []),
    ("transform_other_past_frame", ["transform-other", "--crop", "0,0,2000,1500", "--sensor", "0",
                                    "--from", "1", "--to", "2"],
     ["outside the frame: right edge", "frame: TG 2000x1500 of mode 1",
      "frame: TG 1920x1080 of mode 2"], []),
    ("no_matrix", ["transform", "--crop", "0,0,100,100", "--sensor", "0", "--mode", "7"],
     ["error: no matrix for sensor 0 mode 7: crop unchanged"], []),
]

# Runs in the page: measures every picture and writes the findings into #results.
CHECK_SCRIPT = r"""
// Every straight stroke of the picture: lines and arrows, the four edges of every box, and the
// bounding box of an arrow's head; with half its stroke's width.
function strokesOf(svg) {
  const strokes = [];
  const edges = (b, half) => {
    strokes.push([b.x, b.y, b.x + b.width, b.y, half], [b.x, b.y + b.height, b.x + b.width, b.y + b.height, half],
                 [b.x, b.y, b.x, b.y + b.height, half], [b.x + b.width, b.y, b.x + b.width, b.y + b.height, half]);
  };
  for (const r of svg.querySelectorAll('rect')) edges(r.getBBox(), (parseFloat(r.getAttribute('stroke-width')) || 1) / 2);
  for (const p of svg.querySelectorAll('path')) edges(p.getBBox(), 0);
  for (const l of svg.querySelectorAll('line'))
    strokes.push(['x1', 'y1', 'x2', 'y2'].map(a => l[a].baseVal.value).concat([(parseFloat(l.getAttribute('stroke-width')) || 1) / 2]));
  return strokes;
}
function meets(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Whether the segment passes through the box grown by the stroke's half width (Liang-Barsky).
function crosses(s, b) {
  const [x1, y1, x2, y2, half] = s;
  const left = b.x - half, right = b.x + b.width + half, top = b.y - half, bottom = b.y + b.height + half;
  let t0 = 0, t1 = 1;
  const dx = x2 - x1, dy = y2 - y1;
  const p = [-dx, dx, -dy, dy], q = [x1 - left, right - x1, y1 - top, bottom - y1];
  for (let i = 0; i < 4; ++i) {
    if (p[i] === 0) { if (q[i] <= 0) return false; continue; }
    const t = q[i] / p[i];
    if (p[i] < 0) t0 = Math.max(t0, t); else t1 = Math.min(t1, t);
    if (t0 >= t1) return false;
  }
  return true;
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
  const texts = [];
  for (const t of svg.querySelectorAll('text')) {
    texts.push({text: t.textContent, box: t.getBBox(), high: t.getBoundingClientRect().height});
  }
  for (const l of texts) {
    const b = l.box;
    if (b.x < 0 || b.y < 0 || b.x + b.width > width || b.y + b.height > height)
      problems.push('outside the canvas ' + width + 'x' + height + ': ' + describe(l));
    if (b.width === 0 || b.height === 0) problems.push('not laid out: ' + describe(l));
    if (l.high < 11) problems.push('rendered ' + l.high.toFixed(1) + ' px high: ' + describe(l));
  }
  for (let i = 0; i < texts.length; ++i)
    for (let j = i + 1; j < texts.length; ++j)
      if (meets(texts[i].box, texts[j].box))
        problems.push('overlap: ' + describe(texts[i]) + ' and ' + describe(texts[j]));
  const strokes = strokesOf(svg);
  for (const l of texts) {
    for (const s of strokes)
      if (crosses(s, l.box)) {
        problems.push('stroke ' + s.slice(0, 4).map(v => v.toFixed(1)).join(',') + ' through ' + describe(l));
        break;
      }
  }
  const panels = [...svg.querySelectorAll('rect.panel')].map(r => parseInt(r.dataset.step));
  const changed = holder.dataset.changed ? holder.dataset.changed.split(',').map(Number) : [];
  for (const step of changed) {
    const n = panels.filter(p => p === step).length;
    if (n !== 1) problems.push('step ' + step + ' changed the crop and has ' + n + ' panels');
  }
  if (panels.filter(p => p === 0).length !== 1) problems.push('not one overview panel');
  const words = svg.textContent.replace(/\s+/g, ' ');
  results[holder.id] = {texts: texts.length, strokes: strokes.length, panels: panels.length,
                        words: words, problems: problems};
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
    """The picture's SVG and the steps that changed the crop, numbered from 1."""
    path = os.path.join(folder, name + ".svg")
    done = subprocess.run(emulator + [croputil] + args + ["--svg", path, "--json"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    # 0 done, 3 ended by the library's assertion, 5 the library's error: all draw a picture.
    if done.returncode not in (0, 3, 5) or not os.path.exists(path):
        raise RuntimeError(f"{name}: croputil {shlex.join(args)} exited {done.returncode} "
                           f"without a picture:\n{done.stderr}")
    steps = json.loads(done.stdout)["steps"]
    changed = [i + 1 for i, step in enumerate(steps)
               if step["before"]["text"] != step["after"]["text"] or step["endedProcess"]]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text[text.index("<svg"):], changed


def page(pictures):
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>croputil pictures"
             "</title></head><body style=\"margin:0\">"]
    for name, (svg, changed) in pictures:
        parts.append(f"<div class=\"case\" id=\"{html.escape(name)}\" "
                     f"data-changed=\"{','.join(map(str, changed))}\">{svg}</div>")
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
                    for name, args, _, _ in cases]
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
        for name, _, wanted, unwanted in cases:
            result = results.get(name)
            if result is None:
                print(f"FAIL {name}: no result from the page")
                failed += 1
                continue
            problems = result["problems"]
            if result["texts"] == 0 or result["strokes"] == 0:
                problems.append(f"nothing measured ({result['texts']} texts, "
                                f"{result['strokes']} strokes)")
            problems += [f"no {w!r} in the picture" for w in wanted if w not in result["words"]]
            problems += [f"{w!r} in the picture" for w in unwanted if w in result["words"]]
            status = "ok  " if not problems else "FAIL"
            print(f"{status} {name}: {result['texts']} texts, {result['strokes']} strokes, "
                  f"{result['panels']} panels")
            for problem in problems:
                print(f"     {problem}")
            failed += bool(problems)

        if options.keep and options.screenshots:
            for name, (svg, _) in pictures:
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
