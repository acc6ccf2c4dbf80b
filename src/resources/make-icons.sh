#!/usr/bin/env bash
# Draws the logo and the executable's icon set with ImageMagick. The results are
# committed; run this only to change the pictures.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 127x125 xc:none \
    -fill '#1e88e5' -draw "roundrectangle 2,2 124,122 24,24" \
    -fill '#42a5f5' -draw "roundrectangle 10,10 116,70 18,18" \
    -fill white -stroke white -strokewidth 1 \
    -draw "polygon 34,24 50,24 50,56 80,24 100,24 66,60 102,100 80,100 50,66 50,100 34,100" \
    -fill '#ffca28' -stroke none -draw "circle 100,98 110,98" \
    -define png:color-type=6 PNG32:kivrel-logo.png

for size in 16 32 48; do
    convert kivrel-logo.png -resize "${size}x${size}!" "PNG32:icon-${size}.png"
done
convert icon-16.png icon-32.png icon-48.png icon.ico
rm icon-16.png icon-32.png icon-48.png
