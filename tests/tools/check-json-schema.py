#!/usr/bin/python3
"""Validates croputil's --json output of every subcommand against docs/croputil.schema.json.

Runs croputil on a table of cases (every subcommand, a request the library ends, a transform
without a matrix, a float crop with a NaN field, a sensor-geometry file), checks each exit status
and validates each output with Debian's python3-jsonschema (draft 2020-12). The schema is also
shown to refuse documents that break it (a fraction in an MRect, a missing schema name, a log
entry without its level's name), so that a schema that accepts anything cannot pass.

  check-json-schema.py --croputil PATH --schema FILE --geometry FILE [--emulator CMD]
"""

import argparse
import copy
import json
import shlex
import subprocess
import sys

import jsonschema

# name, arguments (--json is added), exit status.
CASES = [
    ("refine", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080", "--min", "640x480"], 0),
    ("refine_short_float", ["refine", "--short", "--float", "--crop",
                            "{0.500000,0.000000-1920.250000x1080.000000}", "--max", "1920x1080"],
     0),
    ("refine_sensor_mode", ["refine", "--crop", "{-100,20-100x50}", "--sensor", "0", "--mode", "2",
                            "--min", "640x480"], 0),
    ("refine_fatal", ["refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                      "--min", "640x480", "--bin", "0"], 3),
    ("out_of_bound_nan", ["out-of-bound", "--float", "--crop", "{nan,-3-100x20}",
                          "--max", "1920x1080"], 0),
    ("fit_max", ["fit-max", "--crop", "0,0,4000,3000", "--max", "1920x1080"], 0),
    ("aspect", ["aspect", "--crop", "0,0,4000,1000", "--ref", "640x480"], 0),
    # A non-finite tolerance is written as the schema's word for it, not as null.
    ("aspect_tolerance_nan", ["aspect", "--crop", "0,0,4000,1000", "--ref", "640x480",
                              "--tolerance", "nan"], 0),
    ("p1_min_fatal_corner", ["p1-min", "--crop", "-5,-5,100,100", "--ref", "1920x1080",
                             "--min", "64x48"], 3),
    ("transform", ["transform", "--crop", "0,0,4000,3000", "--sensor", "0", "--mode", "2"], 0),
    ("transform_no_matrix", ["transform", "--crop", "0,0,100,100", "--sensor", "0",
                             "--mode", "7"], 5),
    ("transform_other", ["transform-other", "--crop", "0,0,1920,1080", "--sensor", "0",
                         "--from", "2", "--to", "1"], 0),
    ("transform_other_same_mode", ["transform-other", "--float", "--crop", "0,0,10,10",
                                   "--sensor", "0", "--from", "1", "--to", "1"], 0),
    ("key_name", ["key-name", "2", "99"], 0),
    ("sensors", ["sensors"], 0),
    ("sensors_check_file", ["sensors", "--check", "{geometry}"], 1),
    ("verbose_debug_lines", ["-v", "refine", "--short", "--crop", "0,0,4000,3000",
                             "--max", "1920x1080"], 0),
]


def floats_in_int_rects(text):
    """The paths of MRect fields written as JSON floats ("1080.0"), which JSON Schema counts as
    integers: the raw text is read with every float marked."""
    document = json.loads(text, parse_float=lambda literal: ("float", literal))
    if document.get("inputs", {}).get("type") != "MRect":
        return []
    found = []

    def check(path, rect):
        if isinstance(rect, dict):
            found.extend(f"{path}/{k}" for k in "xywh" if isinstance(rect.get(k), tuple))

    check("input", document.get("input"))
    check("result", document.get("result"))
    for i, step in enumerate(document.get("steps", [])):
        check(f"steps/{i}/before", step.get("before"))
        check(f"steps/{i}/after", step.get("after"))
    return found


def broken_documents(outputs):
    """Documents that break the schema, each made from a valid output."""
    refine = outputs["refine"]
    fraction = copy.deepcopy(refine)
    fraction["result"]["h"] = 1080.5
    yield "a fraction in an MRect", fraction
    unnamed = copy.deepcopy(refine)
    del unnamed["schema"]
    yield "no schema name", unnamed
    levels = copy.deepcopy(refine)
    del levels["log"][0]["level"]
    yield "a log entry without its level's name", levels
    wrong_command = copy.deepcopy(outputs["key_name"])
    wrong_command["command"] = "sensors"
    yield "key-name output named sensors", wrong_command
    fatal_result = copy.deepcopy(outputs["refine_fatal"])
    fatal_result["result"] = refine["result"]
    yield "a result beside an assertion", fatal_result
    float_text = copy.deepcopy(outputs["out_of_bound_nan"])
    float_text["result"]["x"] = "NaN"
    yield "a NaN spelled otherwise", float_text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--croputil", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--geometry", required=True, help="a sensor-geometry file to check")
    parser.add_argument("--emulator", default="")
    options = parser.parse_args()

    with open(options.schema, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    failed = 0
    outputs = {}
    for name, args, status in CASES:
        args = [a.replace("{geometry}", options.geometry) for a in args] + ["--json"]
        done = subprocess.run(shlex.split(options.emulator) + [options.croputil] + args,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              check=False)
        problems = []
        if done.returncode != status:
            problems.append(f"exit status {done.returncode}, expected {status}: {done.stderr}")
        try:
            document = json.loads(done.stdout)
            outputs[name] = document
            for error in validator.iter_errors(document):
                where = "/".join(str(part) for part in error.absolute_path)
                problems.append(f"at /{where}: {error.message[:300]}")
            for where in floats_in_int_rects(done.stdout):
                problems.append(f"at /{where}: an MRect field written as a float")
        except json.JSONDecodeError as error:
            problems.append(f"not JSON ({error}): {done.stdout[:200]!r}")
        print(("ok   " if not problems else "FAIL ") + name + ": croputil " + shlex.join(args))
        for problem in problems:
            print("     " + problem)
        failed += bool(problems)

    if floats_in_int_rects('{"inputs": {"type": "MRect"}, "result": {"x": 0, "y": 0, '
                           '"w": 1920, "h": 1080.0}}') != ["result/h"]:
        print("FAIL the float check does not see 1080.0")
        failed += 1
    if all(name in outputs for name in ("refine", "refine_fatal", "key_name",
                                         "out_of_bound_nan")):
        for what, document in broken_documents(outputs):
            if validator.is_valid(document):
                print(f"FAIL the schema accepts {what}")
                failed += 1
            else:
                print(f"ok   the schema refuses {what}")
    print(f"{len(CASES)} outputs validated, {failed} failures")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
