# shellcheck shell=bash disable=SC2034
# The one list of Debian packages that the host build, its tests and the tool need, and the function
# that installs the missing ones (through apt-get when run as root). Sourced by tests/run-all.sh
# (the test command) and tools/quickstart.sh (the first build), so both install the same set.

# The Android.bp checks (tests/androidbp): Blueprint's formatter, Go with Soong's and Blueprint's
# sources for the module-factory check, Python for the comparison with CMake.
ANDROID_BP_PACKAGES=(blueprint-tools golang-go golang-android-soong-dev
                     golang-github-google-blueprint-dev golang-github-golang-protobuf-1-3-dev
                     python3)

# croputil log: zip bugreports (libzip), gzip files (zlib), and the browser its HTML page is
# tested in, and the validator of its JSON against the schema in docs/
LOGREAD_PACKAGES=(libzip-dev zlib1g-dev chromium python3-jsonschema)

# Debian packages of the host build and its tests (Dask and tqdm: the Python package's fleet command).
HOST_PACKAGES=(cmake g++ make pkg-config binutils android-liblog-dev libgtest-dev libgmock-dev
               nlohmann-json3-dev libcli11-dev libbenchmark-dev libfmt-dev abigail-tools
               pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest clang-format
               python3-pandas python3-mypy python3-dask python3-distributed python3-tqdm
               "${ANDROID_BP_PACKAGES[@]}" "${LOGREAD_PACKAGES[@]}")

# The WebAssembly build, its differential test (natively with clang 14 too) and its page's test
# (cmake --preset wasm; tests/run-all.sh wasm). emscripten's optimizer loads node-acorn.
WASM_PACKAGES=(emscripten nodejs node-acorn clang-14 chromium)

# The Python package's installs from the clone (docs/python.md).
PYTHON_PACKAGE_PACKAGES=(python3-pip python3-setuptools python3-venv python3-wheel)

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
