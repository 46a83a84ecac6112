#!/usr/bin/env bash
# Writes the image files of the codec's tests with ImageMagick, each beside
# ImageMagick's own decoding of it as an RGBA PNG (NAME.png). Run once; the
# files are kept in the repository, so the tests do not need ImageMagick.
# The source: 16 x 12 pixels of colour gradients; alpha 1 to 31 in the top
# four rows, spread over 7 to 247 in the next four, 0 or 255 in the last.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/src.pam" <<'PY'
import sys
w, h = 16, 12
pixels = bytearray()
for y in range(h):
    for x in range(w):
        r, g, b = (x * 17) & 255, (y * 23 + 40) & 255, (255 - x * 13 - y * 7) & 255
        if y < 4:
            a = x * 2 + 1
        elif y < 8:
            a = (x * 16 + 7) & 255
        else:
            a = 255 if x % 4 else 0
        if x == 0 and y == 0:
            a = 0
        pixels += bytes([r, g, b, a])
header = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode()
open(sys.argv[1], "wb").write(header + pixels)
PY
src="$work/src.png"
convert "$work/src.pam" "PNG32:$src"
convert "$src" -type PaletteAlpha palette-alpha.tif
convert "$src" -type TrueColorAlpha -depth 8 -compress lzw rgba-low-alpha.tif
convert "$src" -depth 16 -compress zip rgba16.tif
convert "$src" -background '#808080' -alpha remove -alpha off -depth 16 rgb16.tif
convert "$src" -background '#808080' -alpha remove -alpha off palette.gif
convert "$src" transparent.gif
for f in *.tif *.gif; do
    convert "$f" -depth 8 -define png:exclude-chunks=date,time "PNG32:$f.png"
done
