#!/usr/bin/python3
"""Runs the console examples of the documents and compares what they print with what they show.

An example is a fenced block (``` with any or no language) whose first line starts with "$ ". Each
"$ COMMAND" line is run by bash in a scratch folder that the block's commands share; a line that
ends in a backslash, or leaves the command incomplete for bash (an open loop or quote), goes on to
the next line. The lines under a command, up to the next "$ " line or the end of the block, must be
what a terminal shows: standard output and standard error as they arrive. In the shown lines,
<lowercase words> (<time>, <pid>, <source file>...) stand for any text. "$ echo $?" shows the
status of the command before it. Trailing spaces, which a terminal does not show, are not
compared.

  run-doc-examples.py --source DIR --path DIR [--list]

Reads every .md file under DIR/docs, so that a new example is run without being
named anywhere. Prints one line per example; exits 1 if any differs or fails.
"""

import argparse
import difflib
import glob
import os
import re
import subprocess
import sys
import tempfile

PLACEHOLDER = re.compile(r"<[a-z][a-z ]*>")
FENCE = re.compile(r"^```")


def examples(path):
    """(first line number, [(line number, command, [shown lines])]) of each example block."""
    with open(path, encoding="utf-8") as document:
        lines = document.read().split("\n")
    found = []
    index = 0
    while index < len(lines):
        if not FENCE.match(lines[index]):
            index += 1
            continue
        start = index + 1
        end = start
        while end < len(lines) and lines[end] != "```":
            end += 1
        block = lines[start:end]
        index = end + 1
        if not block or not block[0].startswith("$ "):
            continue
        commands = []
        row = 0
        while row < len(block):
            number = start + row + 1
            command = block[row][2:]
            row += 1
            while row < len(block) and (command.endswith("\\") or not complete(command)):
                command += "\n" + block[row]
                row += 1
            shown = []
            while row < len(block) and not block[row].startswith("$ "):
                shown.append(block[row])
                row += 1
            commands.append((number, command, shown))
        found.append((start, commands))
    return found


def complete(command):
    return subprocess.run(["bash", "-n", "-c", command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def matches(shown, printed):
    if len(shown) != len(printed):
        return False
    for expected, actual in zip(shown, printed):
        expected, actual = expected.rstrip(" "), actual.rstrip(" ")
        # A placeholder stands for text of any width: the spaces that pad a column around it
        # may be more or fewer.
        parts = PLACEHOLDER.split(expected)
        pieces = []
        for number, part in enumerate(parts):
            first, last = number == 0, number == len(parts) - 1
            middle = part if first else part.lstrip(" ")
            middle = middle if last else middle.rstrip(" ")
            if not middle and not first and not last:
                pieces.append(" +" if part else "")
                continue
            text = re.escape(middle)
            if not first and part.startswith(" "):
                text = " +" + text
            if not last and part.endswith(" "):
                text += " +"
            pieces.append(text)
        pattern = ".+?".join(pieces)
        if not re.fullmatch(pattern, actual):
            return False
    return True


def run_example(path, commands, env):
    with tempfile.TemporaryDirectory(prefix="doc-example-") as work:
        status = 0
        for number, command, shown in commands:
            result = subprocess.run(["bash", "-c", f"(exit {status}); {command}"], cwd=work,
                                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=120)
            status = result.returncode
            printed = result.stdout.decode("utf-8", "replace").split("\n")
            if printed and printed[-1] == "":
                printed.pop()
            if not matches(shown, printed):
                diff = "\n".join(difflib.unified_diff(shown, printed, "the document", "printed",
                                                      lineterm=""))
                return f"{path}:{number}: $ {command}\n{diff}"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--path", required=True, help="the folder of the croputil to run")
    parser.add_argument("--list", action="store_true", help="list the examples, run none")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    # README.md's examples are run by tests/consumer/run-readme.sh, after the snippets they use.
    documents = sorted(glob.glob(os.path.join(source, "docs", "**", "*.md"), recursive=True))
    # A user's shell: the tool first on Debian's PATH, none of the logger's settings.
    env = {"PATH": os.path.abspath(args.path) + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:"
                   "/usr/bin:/sbin:/bin",
           "LANG": "C.UTF-8", "HOME": tempfile.gettempdir()}
    # A sanitizer build's settings (the test presets'), so that its findings still end the run.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    failures = 0
    count = 0
    for path in documents:
        relative = os.path.relpath(path, source)
        for start, commands in examples(path):
            count += 1
            if args.list:
                print(f"{relative}:{start}: {len(commands)} commands")
                continue
            failure = run_example(relative, commands, env)
            if failure:
                failures += 1
                print(failure)
            else:
                print(f"{relative}:{start}: {len(commands)} commands as shown")
    if count == 0:
        print("no example found: expected fenced blocks whose first line starts with '$ '")
        return 1
    if not args.list:
        print(f"{count - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
