#!/usr/bin/env python3
"""Writes the seeds of log_reader_fuzzer under corpus/log_reader_fuzzer/ (rewrites them).

Each seed is: a flags byte (bit 0 JSON, bit 1 page, bit 2 recheck, bits 3-4 inputs - 1), then per
input a form byte (0 text, 1 gzip, 2 gzip cut, 3 zip, 4 zip cut), a cut byte, a 16-bit
little-endian length and the bytes (the last input takes the rest). The captures come from
tests/logread/data/host-capture.txt, a capture of the library's lines as liblog writes them on a
host, also rewritten in logcat's threadtime and brief forms.
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CAPTURE = os.path.join(HERE, "..", "tests", "logread", "data", "host-capture.txt")
HOST_LINE = re.compile(r"^(\S+) ([VDIWEF]) (\d\d-\d\d \d\d:\d\d:\d\d) +(\d+) +(\d+) (.*)$")


def forms(host):
    threadtime, brief = [], []
    for line in host.splitlines():
        m = HOST_LINE.match(line)
        if not m:
            continue
        tag, level, time, pid, tid, message = m.groups()
        threadtime.append(f"{time}.123 {pid:>5} {tid:>5} {level} {tag}: {message}")
        brief.append(f"{level}/{tag}({pid:>5}): {message}")
    return host, "\n".join(threadtime) + "\n", "\n".join(brief) + "\n"


def seed(flags, *inputs):
    data = bytes([flags | ((len(inputs) - 1) << 3)])
    for form, cut, text in inputs:
        raw = text.encode()
        data += bytes([form, cut]) + struct.pack("<H", min(len(raw), 0xFFFF)) + raw
    return data


def main():
    with open(CAPTURE) as f:
        host, threadtime, brief = forms(f.read())
    seeds = {
        "host-text": seed(0, (0, 0, host)),
        "threadtime-json": seed(1, (0, 0, threadtime)),
        "threadtime-page-recheck": seed(6, (0, 0, threadtime)),
        "brief-text": seed(0, (0, 0, brief)),
        "gzip": seed(1, (1, 0, threadtime)),
        "gzip-cut": seed(3, (2, 150, threadtime)),
        "zip": seed(1, (3, 0, threadtime)),
        "zip-cut": seed(0, (4, 200, threadtime)),
        "text-cut-inside-a-line": seed(1, (0, 0, threadtime[:-17])),
        "three-inputs": seed(7, (0, 0, threadtime), (1, 0, host), (4, 100, brief)),
    }
    folder = os.path.join(HERE, "corpus", "log_reader_fuzzer")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
