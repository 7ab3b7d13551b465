#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds croputil and runs it on the built-in
# default sensor: a crop that the pipeline reshapes, moves back inside and enlarges, step by step,
# with a picture of the steps in build/quickstart/refine.svg.
#
#   tools/quickstart.sh            # compiles with 4 compilers at once
#   JOBS=2 tools/quickstart.sh     # at most 2 compilers at once
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# HOST_PACKAGES, log and install_packages: the list tests/run-all.sh installs too.
# shellcheck source=cmake/debian-packages.sh
source "$here/cmake/debian-packages.sh"

# A first build on a shared or small machine: a few compilers, not one per core.
jobs="${JOBS:-4}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "tools/quickstart.sh: JOBS='${jobs}': expected a positive whole number" >&2
    exit 2
fi

install_packages "${HOST_PACKAGES[@]}"
build="$here/build/quickstart"
log "Building croputil in ${build}, ${jobs} compilers at once"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZYRCAM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target croputil -j "$jobs"

log "croputil sensors"
"$build/tools/croputil" sensors
log "croputil refine --trace on sensor 0, mode 2 (TG 1920x1080)"
"$build/tools/croputil" refine --trace --crop '{-100,20-100x50}' --sensor 0 --mode 2 \
        --min 640x480 --bin 1 --svg "$build/refine.svg"
log "Picture of the steps: ${build}/refine.svg (tools/render-svg.sh turns it into a PNG)"
