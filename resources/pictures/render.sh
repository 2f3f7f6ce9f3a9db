#!/bin/bash
# Re-renders the bar pictures from their SVG sources at 32 x 32 and, for scale-2 monitors,
# 64 x 64. Not part of the build: the PNGs are committed; run this after editing an SVG.
# Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")"

for name in back forward refresh go photo logo; do
    for size in 32 64; do
        out=$name.png
        [ "$size" = 64 ] && out=$name@2x.png
        # PNG32 keeps the alpha channel even where the picture is opaque (the logo).
        rsvg-convert -w "$size" -h "$size" "$name.svg" | convert png:- -strip "PNG32:$out"
    done
done
