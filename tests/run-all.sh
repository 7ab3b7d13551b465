#!/usr/bin/env bash
# Installs what the build needs (Debian packages, through apt-get when run as root), then builds
# and runs every test suite. This is the command CI runs.
#
#   tests/run-all.sh                # every stage
#   tests/run-all.sh host asan      # only the named stages (see STAGES below)
#   JOBS=2 tests/run-all.sh         # at most 2 compilers, tests or fuzzers at once (default: nproc)
#   FUZZ_SECONDS=300 tests/run-all.sh fuzz   # every fuzz target for 300 s
#   FUZZ_SEED=N tests/run-all.sh fuzz        # the mutations of a run that printed "fuzz seed N"
#   FUZZ_SEED=random FUZZ_SECONDS=3600 tests/run-all.sh fuzz   # a long run with fresh mutations
#
# The arm64 stages add the arm64 architecture to dpkg (dpkg --add-architecture arm64) to install
# Debian's arm64 builds of liblog and GoogleTest.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

STAGES=(host bench python_package host_clang arm64_gcc arm64_clang asan tsan fuzz wasm)

# HOST_PACKAGES, log and install_packages.
# shellcheck source=cmake/debian-packages.sh
source "$here/cmake/debian-packages.sh"

# The build directory of a preset (binaryDir in CMakePresets.json), or of a scratch build beside it.
build_dir() { printf '%s/build/%s\n' "$here" "$1"; }

# The Python interpreter a configured preset found (cmake/ZyrcamPython.cmake), which its module
# and tests were built for.
build_python() {
    sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$(build_dir "$1")/CMakeCache.txt"
}

# Configures, builds and tests one preset.
run_preset() {
    local preset="$1"
    log "Preset ${preset}: configure"
    cmake --preset "$preset" >/dev/null
    log "Preset ${preset}: build"
    cmake --build --preset "$preset" -j "$jobs"
    log "Preset ${preset}: test"
    ctest --preset "$preset" -j "$jobs"
}

# -DBUILD_TESTING=OFF leaves every test out, as in any CMake project, and the benchmark, which
# shares the tests' allocation counter, still builds.
check_testing_off() {
    local preset="$1" build
    build="$(build_dir "${preset}-testing-off")"
    log "Preset ${preset} with -DBUILD_TESTING=OFF: configure, build the benchmark"
    cmake --preset "$preset" -B "$build" -DBUILD_TESTING=OFF --no-warn-unused-cli >/dev/null
    if [ -e "$build/CTestTestfile.cmake" ]; then
        echo "-DBUILD_TESTING=OFF still declares tests (${build}/CTestTestfile.cmake)" >&2
        exit 1
    fi
    cmake --build "$build" -j "$jobs" --target croputils_bench
}

stage_host() {
    install_packages "${HOST_PACKAGES[@]}"
    run_preset ci
    check_testing_off ci
}

# The benchmarks of the ci preset, each run once for a token time: they keep building and their
# checks (every baseline's text equal to the library's) keep holding. No timing is judged here;
# bench/callgrind.sh then checks the instruction counts, which are repeatable, and the call graph;
# bench/python_batch_callgrind.sh the Python batch loop's instructions per row beside the C++ one.
stage_bench() {
    install_packages "${HOST_PACKAGES[@]}" valgrind
    local bench
    bench="$(build_dir ci)/bench"
    log "Benchmarks: build"
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$jobs" --target benchmarks
    log "Benchmarks: smoke run"
    "$bench/croputils_bench" --smoke >"$bench/smoke.txt" || { cat "$bench/smoke.txt"; exit 1; }
    tail -n 3 "$bench/smoke.txt"
    PYTHONPATH="$(build_dir ci)/python" "$(build_python ci)" bench/python_batch.py --smoke \
        --baseline "$bench/croputils_batch_baseline"
    # croputil log on a small generated capture (bench/LogReadBenchmark.cpp; 1 GB by hand).
    "$bench/logread_bench" --smoke
    # The fleet command beside croputil log on a small generated fleet (2 GB by hand); it ends
    # with status 1 when the fleet's merged summary is not croputil log's.
    PYTHONPATH="$(build_dir ci)/python" "$(build_python ci)" bench/fleet_bench.py \
        --croputil "$(build_dir ci)/tools/croputil" --size-mb 8 --workers 1,2 --repeat 1 \
        --folder "$bench/fleet-smoke"
    local scenario
    for scenario in $("$bench/croputils_callgrind_driver" --list); do
        "$bench/croputils_callgrind_driver" "$scenario" 10
    done
    log "Benchmarks: instruction counts and call graph (bench/callgrind.sh)"
    bench/callgrind.sh "$(build_dir ci)"
    log "Benchmarks: instruction counts of the Python batch loop (bench/python_batch_callgrind.sh)"
    bench/python_batch_callgrind.sh "$(build_dir ci)"
}

# The Python package installed the ways docs/python.md shows (a virtual environment, a folder,
# cmake --install for /usr/local), each as written, in a copy of the clone (Debian's pip, no
# network), and its tests run against the first two.
stage_python_package() {
    install_packages "${HOST_PACKAGES[@]}" "${PYTHON_PACKAGE_PACKAGES[@]}"
    log "Python package: docs/python.md's install commands (tests/consumer/run-python-install.sh)"
    tests/consumer/run-python-install.sh "$here"
}

# clang 14 and its sanitizer runtimes, for the host clang, sanitizer and fuzz stages.
CLANG_PACKAGES=(clang-14 libclang-rt-14-dev)

# The arm64 cross toolchain, qemu-user and Debian's arm64 builds of the libraries linked in.
ARM64_PACKAGES=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
                android-liblog-dev:arm64 libgtest-dev:arm64 libzip-dev:arm64 zlib1g-dev:arm64)

install_arm64_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "The arm64 stages need Debian's arm64 packages: run" \
                 "'sudo dpkg --add-architecture arm64' or this script as root." >&2
            exit 1
        fi
        log "Adding the arm64 architecture to dpkg"
        dpkg --add-architecture arm64
        apt_updated=0  # the arm64 package lists are still to be read
    fi
    install_packages "${HOST_PACKAGES[@]}" "${ARM64_PACKAGES[@]}"
}

stage_host_clang() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset host-clang
}

# The whole suite under qemu-aarch64, GCC and clang builds. The GCC build is first configured and
# built without an emulator, as a cross build with no way to run its binaries must be; then the
# emulator is put back (which rebuilds nothing) for the tests.
stage_arm64_gcc() {
    install_arm64_packages
    log "Preset arm64-gcc without an emulator: configure and build"
    cmake --preset arm64-gcc -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
    if grep -rqs --include=CTestTestfile.cmake qemu-aarch64 "$(build_dir arm64-gcc)"; then
        echo "-DCMAKE_CROSSCOMPILING_EMULATOR= (empty) still runs the tests under qemu" >&2
        exit 1
    fi
    cmake --build --preset arm64-gcc -j "$jobs"
    cmake --preset arm64-gcc -UCMAKE_CROSSCOMPILING_EMULATOR >/dev/null
    if ! grep -q '^ZYRCAM_QEMU_AARCH64:FILEPATH=/' "$(build_dir arm64-gcc)/CMakeCache.txt"; then
        echo "the arm64-gcc build found no qemu-aarch64 to run its tests" >&2
        exit 1
    fi
    run_preset arm64-gcc
}

stage_arm64_clang() {
    install_arm64_packages
    install_packages "${CLANG_PACKAGES[@]}"
    run_preset arm64-clang
}

# AddressSanitizer with UndefinedBehaviorSanitizer, and ThreadSanitizer.
stage_asan() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset asan
}

stage_tsan() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset tsan
}

# The libFuzzer seed of the fuzz stage: FUZZ_SEED when given; else derived from the commit checked
# out (its first 7 hex digits, plus 1: libFuzzer takes 0 as "pick one"), so that CI runs the same
# mutations for the same commit and a failure can be replayed; 1 outside a git checkout. "random"
# leaves the choice to libFuzzer, which prints its seed.
fuzz_seed() {
    if [ -n "${FUZZ_SEED:-}" ]; then
        printf '%s\n' "$FUZZ_SEED"
        return
    fi
    local commit
    if commit="$(git -C "$here" rev-parse --verify -q HEAD 2>/dev/null)" &&
            [[ "$commit" =~ ^[0-9a-f]{7} ]]; then
        printf '%d\n' "$((16#${commit:0:7} + 1))"
    else
        printf '1\n'
    fi
}

# Fuzzes one target for the given seconds from its seeds with the given seed, starting from an
# empty working corpus (so that a seed replays the same run) and keeping the new inputs in
# runs/<target>/corpus; prints one line, or the end of the fuzzer's log when it fails.
# -close_fd_mask=2 keeps liblog's assertion message of every process-ending request out of the log
# (libFuzzer, the sanitizers and the targets' checks report on a copy of standard error).
fuzz_target() {
    local target="$1" seconds="$2" build="$3" runs="$4" seed_value="$5"
    local work="$runs/$target"
    local seed=()
    [ "$seed_value" != random ] && seed=(-seed="$seed_value")
    rm -rf "$work/corpus"
    mkdir -p "$work/corpus"
    if (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1 "${seed[@]}" \
            corpus "$here/fuzz/corpus/$target" >log.txt 2>&1); then
        echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log.txt")," \
             "$(grep -o 'Seed: [0-9]*' "$work/log.txt" | head -n 1)"
    else
        printf '%s FAILED (log: %s):\n%s\n' "$target" "$work/log.txt" \
            "$(tail -n 40 "$work/log.txt")"
        return 1
    fi
}

# Every fuzz target over its seeds (ctest), then each fuzzed for FUZZ_SECONDS (30 by default),
# JOBS at a time.
stage_fuzz() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset fuzz
    local seconds="${FUZZ_SECONDS:-30}" build runs seed
    build="$(build_dir fuzz)"
    runs="$build/runs"
    seed="$(fuzz_seed)"
    log "Fuzzing each target for ${seconds} s, ${jobs} at a time, fuzz seed ${seed}" \
        "(FUZZ_SEED=${seed} tests/run-all.sh fuzz repeats the mutations)"
    local target running=0 failed=0
    while read -r target; do
        if [ "$running" -ge "$jobs" ]; then
            wait -n || failed=1
            running=$((running - 1))
        fi
        fuzz_target "$target" "$seconds" "$build" "$runs" "$seed" &
        running=$((running + 1))
    done <"$build/fuzz/fuzzers.txt"
    while [ "$running" -gt 0 ]; do
        wait -n || failed=1
        running=$((running - 1))
    done
    if [ "$failed" -ne 0 ]; then
        echo "A fuzz target failed; reproduce with ${build}/fuzz/<target> <crash file>," \
             "or the run with FUZZ_SEED=${seed} tests/run-all.sh fuzz" >&2
        exit 1
    fi
}

# The WebAssembly build (Debian's emscripten): the library and croputil under Node, compared call
# for call with a native clang build of the library (10^6 calls, 10^7 float patterns and the
# fixed-point writer's ties), and croputil.html in headless Chromium, compared with the host_clang
# stage's native croputil when that stage ran first (with croputil.js otherwise). Not with the GCC
# build's: GCC and clang give a log site that spans lines different line numbers (#370 and #371).
stage_wasm() {
    install_packages "${HOST_PACKAGES[@]}" "${WASM_PACKAGES[@]}"
    local native
    native="$(build_dir host-clang)/tools/croputil"
    log "Preset wasm: configure"
    if [ -x "$native" ]; then
        cmake --preset wasm -DZYRCAM_PAGE_CROPUTIL="$native" >/dev/null
    else
        cmake --preset wasm -UZYRCAM_PAGE_CROPUTIL >/dev/null
    fi
    log "Preset wasm: build"
    cmake --build --preset wasm -j "$jobs"
    log "Preset wasm: test"
    ctest --preset wasm -j "$jobs"
}

selected=("$@")
[ "${#selected[@]}" -eq 0 ] && selected=("${STAGES[@]}")
for stage in "${selected[@]}"; do
    if [[ " ${STAGES[*]} " != *" ${stage} "* ]]; then
        echo "tests/run-all.sh: unknown stage '${stage}': expected one of ${STAGES[*]}" >&2
        exit 2
    fi
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "tests/run-all.sh: JOBS='${jobs}': expected a positive whole number" >&2
    exit 2
fi
if ! [[ "${FUZZ_SECONDS:-30}" =~ ^[1-9][0-9]*$ ]]; then
    echo "tests/run-all.sh: FUZZ_SECONDS='${FUZZ_SECONDS}': expected a positive whole number of seconds" >&2
    exit 2
fi
if ! [[ "${FUZZ_SEED:-1}" =~ ^([1-9][0-9]{0,8}|random)$ ]]; then
    echo "tests/run-all.sh: FUZZ_SEED='${FUZZ_SEED}': expected a whole number from 1 to 999999999, or 'random'" >&2
    exit 2
fi

timings=()
for stage in "${selected[@]}"; do
    started=$SECONDS
    "stage_${stage}"
    timings+=("${stage} $((SECONDS - started)) s")
done
log "All stages passed: ${timings[*]/%/,} total $SECONDS s"
