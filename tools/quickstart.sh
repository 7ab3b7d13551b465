#!/usr/bin/env bash
# Installs what is missing (Debian packages, as root), builds croputil and runs it on the built-in
# default sensor: a crop that the pipeline reshapes, moves back inside and enlarges, step by step,
# with a picture of the steps in build/quickstart/refine.svg.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
# shellcheck source=tests/packages.sh
source "$here/tests/packages.sh"

install_packages "${HOST_PACKAGES[@]}"
build="$here/build/quickstart"
log "Building croputil in ${build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZYRCAM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target croputil -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"

log "croputil sensors"
"$build/tools/croputil" sensors
log "croputil refine --trace on sensor 0, mode 2 (TG 1920x1080)"
"$build/tools/croputil" refine --trace --crop '{-100,20-100x50}' --sensor 0 --mode 2 \
        --min 640x480 --bin 1 --svg "$build/refine.svg"
log "Picture of the steps: ${build}/refine.svg (tools/render-svg.sh turns it into a PNG)"
