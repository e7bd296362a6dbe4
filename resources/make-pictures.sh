#!/bin/sh
# Remakes Pellion's pictures in this folder with ImageMagick.
#
# The logo is one drawing on a 48 x 48 grid, kept twice: as the MVG below, which
# ImageMagick renders at each size, and as pellion.svg for the desktop icon. A change
# to one must be made to the other. Each size is drawn eight times larger and scaled
# down, which smooths the edges far better than drawing small.
#
# Needs: imagemagick, and the DejaVu fonts (fonts-dejavu-core) for the Donate text.
set -eu
cd "$(dirname "$0")"

# A silver disc with a hole, a lighter hub and two coloured arcs where light catches it.
# The arcs are filled bands rather than stroked curves: ImageMagick 6 strokes open
# curves badly.
LOGO_MVG="
fill-rule evenodd
fill #dfe3e8 stroke #7d8793 stroke-width 1.5
path 'M 2,24 A 22,22 0 1,0 46,24 A 22,22 0 1,0 2,24 Z M 20.5,24 A 3.5,3.5 0 1,0 27.5,24 A 3.5,3.5 0 1,0 20.5,24 Z'
fill #f7f8fa stroke #9aa3ad stroke-width 1
path 'M 16,24 A 8,8 0 1,0 32,24 A 8,8 0 1,0 16,24 Z M 20.5,24 A 3.5,3.5 0 1,0 27.5,24 A 3.5,3.5 0 1,0 20.5,24 Z'
stroke none
fill #2a78d6
path 'M 6.61,19.34 A 18,18 0 0,1 19.34,6.61 L 20.38,10.48 A 14,14 0 0,0 10.48,20.38 Z'
circle 8.55,19.86 8.55,21.86
circle 19.86,8.55 19.86,10.55
fill #f08a24
path 'M 41.39,28.66 A 18,18 0 0,1 28.66,41.39 L 27.62,37.52 A 14,14 0 0,0 37.52,27.62 Z'
circle 39.45,28.14 39.45,30.14
circle 28.14,39.45 28.14,41.45
"

# render_logo SIZE FILE
render_logo() {
    big=$(($1 * 8))
    scale=$(echo "$big" | awk '{ printf "%.6f", $1 / 48 }')
    convert -size "${big}x${big}" xc:none \
        -draw "affine $scale,0,0,$scale,0,0 $LOGO_MVG" \
        -filter Lanczos -resize "${1}x${1}" \
        -strip "PNG32:$2"
}

# logo32.png is the credits strip's logo and, with the others, the window's icon and
# the desktop icon at the hicolor theme's usual sizes.
render_logo 16 pellion-16.png
render_logo 32 logo32.png
render_logo 48 pellion-48.png
render_logo 64 pellion-64.png
render_logo 128 pellion-128.png

# A small rounded golden button with "Donate" on it, for the credits strip.
convert -size 62x30 gradient:'#ffe7a0-#f5b52e' \
    \( -size 62x30 xc:none -fill white -draw "roundrectangle 0,0 61,29 8,8" \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill none -stroke '#c8891a' -strokewidth 1 -draw "roundrectangle 0.5,0.5 60.5,28.5 7.5,7.5" \
    -stroke none -font DejaVu-Sans-Bold -pointsize 11 -gravity center \
    -fill '#fff3cf' -annotate +0+1 'Donate' \
    -fill '#1d3a6e' -annotate +0+0 'Donate' \
    -strip PNG32:donate.png
