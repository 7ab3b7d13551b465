#!/usr/bin/env bash
# Counts the instructions of the hot paths under callgrind: each scenario of
# croputils_callgrind_driver runs N1 and N2 times with only the scenario loop collected, and
#   instructions per call = (Ir(N2) - Ir(N1)) / (N2 - N1)
# which cancels the fixed costs (the first call's lazy binding, start-up). Instruction counts are
# repeatable where times are not. Then, for a crop that the corrections change while the warning
# gate is closed, it lists the functions that ran and fails if any allocates or formats text; the
# same crop with the gate open is shown as the control, where they do run.
#
#   bench/callgrind.sh [BUILD_DIR]     # default: build/release; needs a Release build with
#                                      # -DZYRCAM_BUILD_BENCHMARKS=ON, and valgrind
#
# Limit: a no-change full refineTgCrop costs at most 100 instructions per call (x86-64, GCC).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
driver="$build/bench/croputils_callgrind_driver"
library="$build/feature/common/croputils/libzyrcam.croputils.so"
n1=1000
n2=11000
full_limit=100

if [ ! -x "$driver" ]; then
    echo "No driver at $driver: configure $build with -DZYRCAM_BUILD_BENCHMARKS=ON and build it." >&2
    exit 2
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed (Debian: valgrind)." >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Collected instructions of one run: the loop below runScenario and everything it calls.
collect() {
    local scenario="$1" iterations="$2" out="$work/$1.$2.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*runScenario*' \
            "$driver" "$scenario" "$iterations" >/dev/null 2>"$work/valgrind.log" || {
        cat "$work/valgrind.log" >&2
        exit 1
    }
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

status=0
printf '%-36s %s\n' "scenario" "instructions per call"
while read -r scenario; do
    ir1="$(collect "$scenario" "$n1")"
    ir2="$(collect "$scenario" "$n2")"
    per_call="$(awk -v a="$ir1" -v b="$ir2" -v n1="$n1" -v n2="$n2" \
            'BEGIN { printf "%.1f", (b - a) / (n2 - n1) }')"
    note=""
    if [[ "$scenario" == full-no-change-* ]]; then
        if awk -v x="$per_call" -v l="$full_limit" 'BEGIN { exit !(x <= l) }'; then
            note="(limit $full_limit: ok)"
        else
            note="(limit $full_limit: EXCEEDED)"
            status=1
        fi
    fi
    printf '%-36s %8s %s\n' "$scenario" "$per_call" "$note"
done < <("$driver" --list)

# Functions that allocate or build text; none may run while the warning gate is closed.
forbidden='operator new|malloc|vsnprintf|snprintf|printf_fp|to_chars|toString|recttext|basic_string|ostringstream'
echo
for scenario in full-changed-gate-closed-MRect full-changed-gate-closed-MRectF \
                short-changed-gate-closed-MRect short-changed-gate-closed-MRectF \
                full-changed-gate-open-MRect full-changed-gate-open-MRectF; do
    out="$work/$scenario.$n2.out"
    [ -f "$out" ] || collect "$scenario" "$n2" >/dev/null
    functions="$(callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null |
            sed -n 's/^ *[0-9,]\+ ([ 0-9.]*%) *//p' | sort -u)"
    found="$(grep -oE "$forbidden" <<<"$functions" | sort -u | tr '\n' ' ' || true)"
    if [ -z "$found" ]; then
        echo "$scenario: $(grep -c . <<<"$functions") functions ran, none allocates or formats"
    else
        echo "$scenario: $(grep -c . <<<"$functions") functions ran, among them: $found"
        if [[ "$scenario" == *gate-closed* ]]; then status=1; fi
    fi
done

echo
echo "Calls from refineTgCrop to the steps it does not inline:"
steps="$(objdump -d --no-show-raw-insn -C "$library" |
    awk '/^[0-9a-f]+ <void NSCam::Feature::CropUtils::refineTgCrop</ {
             inside = 1
             form = index($0, "MSize const&, int, NSCam::MSize") ? "full form " : "short form"
             next
         }
         /^$/ { inside = 0 }
         inside && /call.*CropUtils::refine/ {
             how = index($0, "@plt") ? "through the PLT" : "direct"
             sub(/^.*call[ \t]+[0-9a-f]+ </, ""); sub(/\(.*$/, "")
             print "    " form ": " how ": " $0
         }' | sort | uniq -c)"
echo "$steps"
if grep -q 'through the PLT' <<<"$steps"; then
    echo "    a step is called through the PLT"
    status=1
fi
exit "$status"
