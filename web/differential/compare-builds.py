#!/usr/bin/env python3
"""Runs the differential driver natively and as WebAssembly under Node, and compares what they print.

  compare-builds.py --native N --node NODE --wasm W --work DIR calls COUNT
  compare-builds.py --native N --node NODE --wasm W --work DIR texts COUNT   (and the ties)

Each run prints a digest per chunk of calls; a chunk whose digests differ is dumped by both builds
and its differing lines are printed. Exits 1 on any difference."""
import argparse
import subprocess
import sys
from pathlib import Path


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} exited with {done.returncode}:\n{done.stderr}")
    return done.stdout.splitlines()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--node", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("what", choices=["calls", "texts"])
    parser.add_argument("count")
    options = parser.parse_args()
    native = [options.native]
    wasm = [options.node, options.wasm]

    comparisons = [(options.what, [options.what, options.count])]
    if options.what == "texts":
        ties = Path(options.work) / "fixed-point-ties.txt"
        run(native + ["write-ties", str(ties)])
        comparisons.append(("ties", ["ties", str(ties)]))

    differences = 0
    for name, arguments in comparisons:
        ours = run(native + arguments)
        theirs = run(wasm + arguments)
        print(f"{name}: native  {ours[-1]}")
        print(f"{name}: wasm    {theirs[-1]}")
        if len(ours) != len(theirs):
            print(f"{name}: {len(ours)} digest lines natively, {len(theirs)} in wasm")
            differences += 1
            continue
        for a, b in zip(ours, theirs):
            if a == b:
                continue
            differences += 1
            if name == "calls" and a.startswith("chunk ") and differences <= 3:
                chunk = a.split()[1]
                left = run(native + ["dump", chunk])
                right = run(wasm + ["dump", chunk])
                shown = 0
                for x, y in zip(left, right):
                    if x != y and shown < 10:
                        print(f"  native: {x}\n  wasm:   {y}")
                        shown += 1
            elif differences <= 10:
                print(f"  native: {a}\n  wasm:   {b}")
    print(f"{differences} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
