#!/usr/bin/env bash
# Renders an SVG picture of croputil (--svg FILE) to a PNG with headless Chromium, to look at it
# as a browser shows it. Not part of CI.
#
#   tools/render-svg.sh picture.svg [picture.png]
set -euo pipefail

if [ "$#" -lt 1 ] || [ "$#" -gt 2 ]; then
    echo "usage: $0 FILE.svg [FILE.png]" >&2
    exit 2
fi
svg="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
png="${2:-${svg%.svg}.png}"
[ -r "$svg" ] || { echo "$0: cannot read '$1'" >&2; exit 2; }

chromium="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$chromium" ]; then
    echo "$0: Chromium is missing; install it with: apt-get install -y chromium" >&2
    exit 1
fi

# The picture's own size, so that the screenshot holds all of it.
width="$(sed -n 's/.*<svg [^>]*width="\([0-9.]*\)".*/\1/p' "$svg" | head -n1)"
height="$(sed -n 's/.*<svg [^>]*height="\([0-9.]*\)".*/\1/p' "$svg" | head -n1)"
width="${width%.*}"; height="${height%.*}"

profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars
       "--user-data-dir=$profile" "--screenshot=$png" "--window-size=${width:-1200},${height:-900}")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
"$chromium" "${flags[@]}" "file://$svg" >/dev/null 2>&1
[ -s "$png" ] || { echo "$0: Chromium wrote no picture" >&2; exit 1; }
echo "$png"
