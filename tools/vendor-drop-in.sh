#!/usr/bin/env bash
# Writes the files this clone tracks, as they are in its working tree, into a folder of a vendor
# tree (docs/integrating-into-a-vendor-tree.md): nothing untracked comes along, so no build
# folder (build/, cmake-build/, an IDE's) brings copies of Android.bp files that Soong would read
# as second definitions of the modules.
#
#   tools/vendor-drop-in.sh VENDOR_FOLDER     # e.g. ~/aosp/vendor/zyrcam/croputils
#
# The folder must be new or empty (an update: remove the old folder first, so that no file the
# tree no longer has stays behind), and outside this clone.
set -euo pipefail

if [ "$#" -ne 1 ]; then
    echo "usage: tools/vendor-drop-in.sh VENDOR_FOLDER" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "tools/vendor-drop-in.sh: ${here} is not a git clone: the tracked files are what it copies" >&2
    exit 2
fi
dest="$1"
if [ -e "$dest" ] && [ -n "$(ls -A "$dest")" ]; then
    echo "tools/vendor-drop-in.sh: ${dest} is not empty: remove it first, or name a new folder" >&2
    exit 2
fi
dest="$(realpath -m "$dest")"
case "$dest/" in
    "$here"/*)
        echo "tools/vendor-drop-in.sh: ${dest} is inside the clone: Soong would read both copies" >&2
        exit 2
        ;;
esac
mkdir -p "$dest"

# Tracked files that the working tree still has (a file deleted but not yet committed is left out).
git -C "$here" ls-files -z |
    while IFS= read -r -d '' file; do
        if [ -e "$here/$file" ] || [ -L "$here/$file" ]; then
            printf '%s\0' "$file"
        fi
    done |
    tar -C "$here" --null --no-recursion -T - -cf - |
    tar -C "$dest" -xf -
echo "$(git -C "$here" ls-files | wc -l) tracked files written to ${dest}"
