#!/bin/bash
# Re-renders the application icon at the usual hicolor sizes. Not part of
# the build: the PNGs are committed. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" velmo.svg -o "velmo-$size.png"
done

# The tile has rounded corners, so every size keeps its alpha channel;
# fail loudly if a change to the artwork ever makes cairo drop it.
for size in 16 32 48 64 128 256; do
    if ! file "velmo-$size.png" | grep -q RGBA; then
        echo "velmo-$size.png is not RGBA" >&2
        exit 1
    fi
done
