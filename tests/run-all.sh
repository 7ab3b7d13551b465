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

# Debian packages of the host build and its tests.
HOST_PACKAGES=(cmake g++ make pkg-config binutils android-liblog-dev libgtest-dev libgmock-dev
               nlohmann-json3-dev libcli11-dev libbenchmark-dev libfmt-dev)

log() { printf '\n==== %s\n' "$*"; }

missing_packages() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' ||
            printf '%s\n' "$pkg"
    done
}

apt_updated=0
install_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ "${#missing[@]}" -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them (sudo apt-get install ${missing[*]}) or run this script as root." >&2
        exit 1
    fi
    log "Installing ${missing[*]}"
    if [ "$apt_updated" -eq 0 ]; then
        apt-get update -qq
        apt_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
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

stage_host() {
    install_packages "${HOST_PACKAGES[@]}"
    run_preset ci
}

STAGES=(host)

selected=("$@")
[ "${#selected[@]}" -eq 0 ] && selected=("${STAGES[@]}")
for stage in "${selected[@]}"; do
    "stage_${stage}"
done
log "All stages passed: ${selected[*]}"
