#!/usr/bin/env bash
# Counts the instructions per row of the Python module's batch form beside the C++ loop of the same
# calls over the same rows (croputils_batch_baseline), under callgrind, where the times of
# bench/python_batch.py move with the machine's load. Each side runs once with 1 pass and once with
# 3 passes over N rows, and
#   instructions per row = (Ir(3 passes) - Ir(1 pass)) / 2N
# which cancels start-up and the one-time costs. The batch side collects only what runs inside the
# module's call (the argument conversion, the new array, the loop, the library and the report); the
# C++ side collects its whole process. The cheapest calls are measured, where the batch loop's own
# cost weighs most; the batch may cost at most 3 instructions per row more than the C++ loop.
#
#   bench/python_batch_callgrind.sh [BUILD_DIR]    # default: build/ci; needs the module
#                                                   # (-DZYRCAM_BUILD_PYTHON=ON), the benchmarks
#                                                   # and valgrind
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/ci}"
baseline="$build/bench/croputils_batch_baseline"
# The interpreter the build found (cmake/ZyrcamPython.cmake), whose module this is.
python="$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)"
python="${python:-/usr/bin/python3}"
rows=20000
limit=3

if [ ! -x "$baseline" ] || [ ! -d "$build/python/zyrcam_croputils" ]; then
    echo "No baseline or module in $build: build croputils_batch_baseline and" \
        "zyrcam_python_native." >&2
    exit 2
fi
if ! command -v valgrind >/dev/null; then
    echo "valgrind is not installed (Debian: valgrind)." >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PYTHONPATH="$build/python:$here/bench" PYTHONHASHSEED=0 PYTHONDONTWRITEBYTECODE=1

# The rows of bench/python_batch.py (its zoom sweep, made fatal-free the same way), one file a type.
"$python" - "$work" "$rows" <<'EOF'
import sys
import numpy as np
import python_batch as bench
import zyrcam_croputils as zc
zc.set_logger_settings(mode=0)
for dtype, name in [(np.int32, "int32"), (np.float32, "float32")]:
    crops = zc.refine_out_of_bound(0, 0, bench.MAX_SIZE, bench.zoom_sweep(int(sys.argv[2]), dtype))
    crops.tofile(f"{sys.argv[1]}/rows-{name}")
EOF

# The total of a callgrind run: the command after the options.
count() {
    local out
    out="$(mktemp "$work/callgrind.XXXXXX")"
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log" || {
        cat "$out.log" >&2
        exit 1
    }
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

batch() {  # call type passes
    count --toggle-collect='*cpp_function::dispatcher*' "$python" -c '
import sys
import numpy as np
import python_batch as bench
import zyrcam_croputils as zc
zc.set_logger_settings(mode=0)
call, dtype, path, passes = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
crops = np.fromfile(path, dtype).reshape(-1, 4)
for _ in range(passes):
    bench.CALLS[call](crops)
' "$1" "$2" "$work/rows-$2" "$3"
}

cpp() {  # call type passes
    count "$baseline" "$1" "$2" "$work/rows-$2" "$3"
}

per_row() {
    awk -v a="$1" -v b="$2" -v n="$rows" 'BEGIN { printf "%.2f", (b - a) / (2 * n) }'
}

# One line of the table for a call and a row type, ending in ok or OVER.
scenario() {
    local call="$1" type="$2" b1 b3 c1 c3 b c
    # One count a variable: a run that fails ends the scenario (set -e), and the script with it.
    b1="$(batch "$call" "$type" 1)"
    b3="$(batch "$call" "$type" 3)"
    c1="$(cpp "$call" "$type" 1)"
    c3="$(cpp "$call" "$type" 3)"
    b="$(per_row "$b1" "$b3")"
    c="$(per_row "$c1" "$c3")"
    awk -v call="$call" -v type="$type" -v b="$b" -v c="$c" -v limit="$limit" 'BEGIN {
        d = b - c
        verdict = d <= limit ? "ok" : "OVER"
        printf "%-16s %-8s %12s %12s %+10.2f %s\n", call, type, b, c, d, verdict
    }'
}

# The scenarios side by side (four processes at a time), then the table in order.
scenarios=(out_of_bound:int32 tg_crop_short:int32 out_of_bound:float32 tg_crop_short:float32)
pids=()
for s in "${scenarios[@]}"; do
    scenario "${s%:*}" "${s#*:}" >"$work/line.${s/:/.}" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
printf '%-16s %-8s %12s %12s %10s\n' call type "batch Ir/row" "C++ Ir/row" difference
for s in "${scenarios[@]}"; do
    line="$(cat "$work/line.${s/:/.}")"
    [ -n "$line" ] || { echo "No count for $s." >&2; exit 1; }
    echo "$line"
    [[ "$line" == *OVER ]] && status=1
done
if [ "$status" -ne 0 ]; then
    echo "The batch costs more than $limit instructions per row over the C++ loop." >&2
fi
exit "$status"
