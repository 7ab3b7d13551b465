#!/usr/bin/env bash
# Installs the Python package the ways docs/python.md's "Installing" section shows, as a reader
# would: every ```sh block of the section is run, in order, in one shell (set -euo pipefail), in a
# copy of the source tree outside it, with HOME in a scratch folder. The block that installs
# Debian's packages is left out (the python_package stage installs them, from
# cmake/debian-packages.sh); every package it names must be installed. Where a block installs into
# /usr/local (cmake --install), DESTDIR puts the files under the scratch folder instead, and
# PYTHONPATH holds the folders of Debian's site under /usr/local with that folder in front: the
# install must land where Debian's python3 looks. Then the package's tests run against the virtual
# environment and the folder installed.
#
#   run-python-install.sh SOURCE_DIR
set -euo pipefail

if [ "$#" -ne 1 ]; then
    echo "usage: run-python-install.sh SOURCE_DIR" >&2
    exit 2
fi
source_dir="$(cd "$1" && pwd)"
doc="$source_dir/docs/python.md"
python=/usr/bin/python3

# A copy of the tree outside it: the files git tracks (tools/vendor-drop-in.sh), or, outside a
# clone, the tree without its build folders.
copy_tree() {
    if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        "$1/tools/vendor-drop-in.sh" "$2" >/dev/null
    else
        mkdir -p "$2"
        tar -C "$1" --exclude=./.git --exclude=./build --exclude='./build-*' \
            --exclude=./cmake-build -cf - . | tar -C "$2" -xf -
    fi
}

work="$(mktemp -d "${TMPDIR:-/tmp}/zyrcam-python-install.XXXXXX")"
trap 'echo "run-python-install.sh: left ${work} for a look" >&2' ERR
mkdir -p "$work/home" "$work/root"
copy_tree "$source_dir" "$work/tree"

# The section's ```sh blocks, in order; a block that runs cmake --install runs with DESTDIR and
# PYTHONPATH pointing into the scratch folder (see above).
script="$work/install.sh"
awk -v doc="docs/python.md" '
    function flush() {
        if (staged) print "("
        if (staged) print "export DESTDIR=\"$STAGED_ROOT\" PYTHONPATH=\"$STAGED_PYTHONPATH\""
        printf "%s", body
        if (staged) print ")"
        body = ""; staged = 0
    }
    /^## / { in_section = ($0 == "## Installing") }
    in_section && !in_block && /^```sh$/ { in_block = 1; first = 1; next }
    in_block && /^```$/ { in_block = 0; flush(); next }
    in_block && first && /^apt-get install / { print "# " $0 >"/dev/fd/3"; in_block = 0; next }
    in_block {
        first = 0
        if ($0 ~ /cmake --install /) staged = 1
        body = body sprintf("echo \047%s:%d\047 >&2\n", doc, NR) $0 "\n"
    }
' "$doc" >"$script" 3>"$work/apt-line.txt"
if [ ! -s "$script" ]; then
    echo "docs/python.md: no \`\`\`sh block under ## Installing" >&2
    exit 1
fi
read -ra packages < <(sed 's/^# apt-get install //' "$work/apt-line.txt")
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        echo "docs/python.md names $package, which is not installed here:" \
             "add it to cmake/debian-packages.sh" >&2
        exit 1
    fi
done

# Debian's site folders under /usr/local, as seen from DESTDIR.
usr_local_path="$("$python" -c 'import site, sys
print(":".join(sys.argv[1] + d for d in site.getsitepackages() if d.startswith("/usr/local/")))' \
    "$work/root")"

cd "$work/tree"
echo "set -euo pipefail" | cat - "$script" >"$script.run"
env HOME="$work/home" STAGED_ROOT="$work/root" STAGED_PYTHONPATH="$usr_local_path" \
    PYTHONDONTWRITEBYTECODE=1 bash "$script.run"

installed=("$work"/root/usr/local/lib/python3*/dist-packages/zyrcam_croputils/__init__.py)
if [ ! -e "${installed[0]}" ]; then
    echo "cmake --install put no zyrcam_croputils where Debian's python3 looks under /usr/local" >&2
    exit 1
fi

echo "docs/python.md: the package's tests in the virtual environment" >&2
"$work/home/zyrcam-venv/bin/python" -m pytest -q -p no:cacheprovider python/tests
echo "docs/python.md: the package's tests from the --target folder" >&2
PYTHONPATH="$work/home/zyrcam-python" "$python" -m pytest -q -p no:cacheprovider python/tests
trap - ERR
rm -rf "$work"
echo "docs/python.md: every install way ran as written"
