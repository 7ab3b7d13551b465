#!/usr/bin/env bash
# Installs what the build needs (Debian packages, through apt-get when run as root), then builds
# and runs every test suite. This is the command CI runs.
#
#   tests/run-all.sh            # everything
#   tests/run-all.sh host       # only the named stages (see STAGES below)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc 2>/dev/null || echo 2)"

# HOST_PACKAGES, log and install_packages.
# shellcheck source=tests/packages.sh
source "$here/tests/packages.sh"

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

stage_host() {
    install_packages "${HOST_PACKAGES[@]}"
    run_preset ci
}

# The benchmarks of the ci preset, each run once for a token time: they keep building and their
# checks (every baseline's text equal to the library's) keep holding. No timing is judged here;
# valgrind is for bench/callgrind.sh, which is run by hand.
stage_bench() {
    install_packages "${HOST_PACKAGES[@]}" valgrind
    log "Benchmarks: build"
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$jobs" --target croputils_bench croputils_callgrind_driver
    log "Benchmarks: smoke run"
    build/ci/bench/croputils_bench --smoke >build/ci/bench/smoke.txt ||
        { cat build/ci/bench/smoke.txt; exit 1; }
    tail -n 3 build/ci/bench/smoke.txt
    local scenario
    for scenario in $(build/ci/bench/croputils_callgrind_driver --list); do
        build/ci/bench/croputils_callgrind_driver "$scenario" 10
    done
}

# clang 14 and its sanitizer runtimes, for the host clang, sanitizer and fuzz stages.
CLANG_PACKAGES=(clang-14 libclang-rt-14-dev)

# The arm64 cross toolchain, qemu-user and Debian's arm64 builds of the libraries linked in.
ARM64_PACKAGES=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
                android-liblog-dev:arm64 libgtest-dev:arm64)

install_arm64_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "The arm64 stages need Debian's arm64 packages: run" \
                 "'sudo dpkg --add-architecture arm64' or this script as root." >&2
            exit 1
        fi
        log "Adding the arm64 architecture"
        dpkg --add-architecture arm64
        apt_updated=0  # the arm64 package lists are still to be read
    fi
    install_packages "${HOST_PACKAGES[@]}" "${ARM64_PACKAGES[@]}"
}

stage_host_clang() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset host-clang
}

# The whole suite under qemu-aarch64, GCC and clang builds.
stage_arm64_gcc() {
    install_arm64_packages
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

# Every fuzz target over its seeds (ctest), then each fuzzed for FUZZ_SECONDS (30 by default),
# as many at once as there are cores. New inputs go to build/fuzz/runs/<target>/corpus.
stage_fuzz() {
    install_packages "${HOST_PACKAGES[@]}" "${CLANG_PACKAGES[@]}"
    run_preset fuzz
    local seconds="${FUZZ_SECONDS:-30}"
    log "Fuzzing each target for ${seconds} s, ${jobs} at a time"
    local runs="$here/build/fuzz/runs"
    mkdir -p "$runs"
    # shellcheck disable=SC2016
    if ! xargs -P "$jobs" -I{} sh -c '
            target="$1"; runs="$2"; seconds="$3"; src="$4"
            mkdir -p "$runs/$target/corpus" && cd "$runs/$target" || exit 1
            if "$src/build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
                    -rss_limit_mb=2048 -print_final_stats=1 \
                    corpus "$src/fuzz/corpus/$target" >log.txt 2>&1; then
                echo "$target: $(grep -o "stat::number_of_executed_units: [0-9]*" log.txt)"
            else
                echo "$target FAILED (log: $runs/$target/log.txt):"
                grep -v "^\[refine" log.txt | tail -n 40
                exit 1
            fi' _ {} "$runs" "$seconds" "$here" <build/fuzz/fuzz/fuzzers.txt; then
        echo "A fuzz target failed; reproduce with build/fuzz/fuzz/<target> <crash file>" >&2
        exit 1
    fi
}

STAGES=(host bench host_clang arm64_gcc arm64_clang asan tsan fuzz)

selected=("$@")
[ "${#selected[@]}" -eq 0 ] && selected=("${STAGES[@]}")
timings=()
for stage in "${selected[@]}"; do
    started=$SECONDS
    "stage_${stage}"
    timings+=("${stage} $((SECONDS - started)) s")
done
log "All stages passed: ${timings[*]/%/,} total $SECONDS s"
