#!/usr/bin/env bash
# Counts the instructions of the hot paths under callgrind: each scenario of
# croputils_callgrind_driver runs N1 and N2 times with only the scenario loop collected, and
#   instructions per call = (Ir(N2) - Ir(N1)) / (N2 - N1)
# which cancels the fixed costs (the first call's lazy binding, start-up). Instruction counts are
# repeatable where times are not. Beside the total per call it prints the library's own: the total
# less what ran in the driver's own functions (its loop, the call and the PLT jump), which is what
# the driver loop adds. Then, for a crop that the corrections change while the warning
# gate is closed, it lists the functions that ran and fails if any allocates or formats text; the
# same crop with the gate open is shown as the control, where they do run.
#
#   bench/callgrind.sh [BUILD_DIR]     # default: build/release; needs a Release build with
#                                      # -DZYRCAM_BUILD_BENCHMARKS=ON, and valgrind
#
# Limits (x86-64, GCC): a no-change full refineTgCrop costs at most 100 instructions per call with
# the driver loop, and at most 60 (MRect) / 62 (MRectF) of the library's own.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/release}"
driver="$build/bench/croputils_callgrind_driver"
library="$build/feature/common/croputils/libzyrcam.croputils.so"
n1=1000
n2=11000
full_limit=100
declare -A own_limit=([full-no-change-MRect]=60 [full-no-change-MRectF]=62)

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

# Instructions of the same run in the driver's own functions.
driver_part() {
    callgrind_annotate --inclusive=no --threshold=100 "$work/$1.$2.out" 2>/dev/null |
        awk -v exe="$(basename "$driver")]" 'index($0, exe) { gsub(/,/, "", $1); sum += $1 }
                                           END { print sum + 0 }'
}

per_call() {
    awk -v a="$1" -v b="$2" -v n1="$n1" -v n2="$n2" 'BEGIN { printf "%.1f", (b - a) / (n2 - n1) }'
}

status=0
printf '%-36s %s\n' "scenario" "instructions per call: total, library's own"
while read -r scenario; do
    ir1="$(collect "$scenario" "$n1")"
    ir2="$(collect "$scenario" "$n2")"
    total="$(per_call "$ir1" "$ir2")"
    own="$(per_call "$((ir1 - $(driver_part "$scenario" "$n1")))" \
                    "$((ir2 - $(driver_part "$scenario" "$n2")))")"
    note=""
    if [[ "$scenario" == full-no-change-* ]]; then
        limit="${own_limit[$scenario]}"
        if awk -v x="$total" -v l="$full_limit" -v o="$own" -v m="$limit" \
                'BEGIN { exit !(x <= l && o <= m) }'; then
            note="(limits $full_limit / $limit: ok)"
        else
            note="(limits $full_limit / $limit: EXCEEDED)"
            status=1
        fi
    fi
    printf '%-36s %8s %8s %s\n' "$scenario" "$total" "$own" "$note"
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

# The pipeline's call graph: from each refineTgCrop, every call and tail call into the library's
# own functions, followed through the helpers it reaches. A step called through the PLT could be
# interposed and is not inlined; the library is built so that none is. A form may inline every
# step; but finding no out-of-line step in any form means that this check no longer sees the
# pipeline, which fails too.
echo
echo "Steps that refineTgCrop reaches out of line, and any own function it calls through the PLT:"
steps="$(objdump -d --no-show-raw-insn -C "$library" | awk '
    function short(name) {
        gsub(/NSCam::Feature::CropUtils::|NSCam::|\(anonymous namespace\)::/, "", name)
        sub(/^(void|bool|std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >) /, "", name)
        sub(/\(.*$/, "", name)
        return name
    }
    /^[0-9a-f]+ <.*>:$/ {
        function_name = $0
        sub(/^[0-9a-f]+ </, "", function_name)
        sub(/>:$/, "", function_name)
        defined[function_name] = 1
        next
    }
    /^$/ { function_name = ""; next }
    function_name != "" && /\t(call|j[a-z]+) +[0-9a-f]+ <.*>$/ {
        target = $0
        sub(/^.*\t(call|j[a-z]+) +[0-9a-f]+ </, "", target)
        sub(/>$/, "", target)
        sub(/\+0x[0-9a-f]+$/, "", target)
        if (target != function_name) {
            edge_count[function_name]++
            edge[function_name, edge_count[function_name]] = target
        }
    }
    END {
        for (root in defined) {
            if (root !~ /CropUtils::refineTgCrop</) continue
            form = index(root, "MSize const&, int, NSCam::MSize") ? "full form " : "short form"
            label = form " " short(root)
            split("", seen)
            queue[1] = root; head = 1; tail = 1; seen[root] = 1; found = 0
            while (head <= tail) {
                caller = queue[head++]
                for (k = 1; k <= edge_count[caller]; k++) {
                    target = edge[caller, k]
                    if (target ~ /@plt$/) {
                        own = target; sub(/@plt$/, "", own)
                        if (own in defined) {
                            print "    " label ": through the PLT: " short(own); found++
                        }
                    } else if (target in defined && !(target in seen)) {
                        if (target ~ /CropUtils::refine/) {
                            print "    " label ": direct: " short(target); found++
                        }
                        seen[target] = 1; queue[++tail] = target
                    }
                }
            }
            if (!found) print "    " label ": every step inlined"
            roots++
        }
        if (!roots) print "    NO refineTgCrop FOUND in the library"
    }' | sort -u)"
echo "$steps"
if grep -q 'through the PLT' <<<"$steps"; then
    echo "    a step is called through the PLT"
    status=1
fi
if grep -q 'NO .* FOUND' <<<"$steps" || ! grep -q ': direct: ' <<<"$steps"; then
    echo "    the check did not find the pipeline's steps: it needs updating"
    status=1
fi
exit "$status"
