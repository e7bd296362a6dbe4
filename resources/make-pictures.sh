#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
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
# the desktop icon at the hicolor theme's usual sizes. The strip's pictures come in
# 1.5 and 2 times their size too (NAME@1.5x.png, NAME@2x.png), for finer screens.
render_logo 16 pellion-16.png
render_logo 32 logo32.png
render_logo 48 pellion-48.png
render_logo 64 pellion-64.png
render_logo 128 pellion-128.png
render_logo 48 logo32@1.5x.png
render_logo 64 logo32@2x.png

# scale_by FACTOR NUMBER: NUMBER * FACTOR as a plain decimal.
scale_by() {
    echo "$1 $2" | awk '{ printf "%g", $1 * $2 }'
}

# A small rounded golden button with "Donate" on it, for the credits strip, drawn
# FACTOR times its 62 x 30 size.
# render_donate FACTOR FILE
render_donate() {
    w=$(scale_by "$1" 62) h=$(scale_by "$1" 30)
    far_x=$(scale_by "$1" 60.5) far_y=$(scale_by "$1" 28.5) edge=$(scale_by "$1" 0.5)
    convert -size "${w}x${h}" gradient:'#ffe7a0-#f5b52e' \
        \( -size "${w}x${h}" xc:none -fill white \
           -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $(scale_by "$1" 8),$(scale_by "$1" 8)" \) \
        -alpha off -compose CopyOpacity -composite -compose Over \
        -fill none -stroke '#c8891a' -strokewidth "$1" \
        -draw "roundrectangle $edge,$edge $far_x,$far_y $(scale_by "$1" 7.5),$(scale_by "$1" 7.5)" \
        -stroke none -font DejaVu-Sans-Bold -pointsize "$(scale_by "$1" 11)" -gravity center \
        -fill '#fff3cf' -annotate "+0+$(scale_by "$1" 1)" 'Donate' \
        -fill '#1d3a6e' -annotate +0+0 'Donate' \
        -strip "PNG32:$2"
}
render_donate 1 donate.png
render_donate 1.5 donate@1.5x.png
render_donate 2 donate@2x.png

# The buttons' pictures: 22 x 22, drawn on a 22-unit grid eight times larger and
# averaged back down 8 x 8 pixels to one (a box filter, which keeps whole-pixel
# outlines sharp where Lanczos would ring). Outlines are 1 unit wide and run along
# half units so that they land on whole pixels. ImageMagick fills a shape up to and
# including the pixel under its far edge, so the drawing is moved up and left by half
# a big pixel to spread that extra pixel evenly over both sides. For finer screens
# each is drawn at 33 x 33 and 44 x 44 too (FILE@1.5x.png, FILE@2x.png).
#
# render_glyph FILE MVG
render_glyph() {
    render_glyph_at 1 "$1" "$2"
    render_glyph_at 1.5 "${1%.png}@1.5x.png" "$2"
    render_glyph_at 2 "${1%.png}@2x.png" "$2"
}

# render_glyph_at FACTOR FILE MVG
render_glyph_at() {
    size=$(scale_by "$1" 22)
    unit=$(scale_by "$1" 8)
    convert -size "$((size * 8))x$((size * 8))" xc:none -draw "affine $unit,0,0,$unit,-0.5,-0.5 $3" \
        -filter Box -resize "${size}x${size}" \
        -strip "PNG32:$2"
}

# The logo's disc redrawn for these small pictures: the same colours, a 16-pixel disc
# with whole-pixel outlines, centred on 0,0 (translate it into place).
GLYPH_DISC_MVG="
fill-rule evenodd
fill #dfe3e8 stroke #7d8793 stroke-width 1
path 'M -7.5,0 A 7.5,7.5 0 1,0 7.5,0 A 7.5,7.5 0 1,0 -7.5,0 Z M -1.5,0 A 1.5,1.5 0 1,0 1.5,0 A 1.5,1.5 0 1,0 -1.5,0 Z'
fill #f7f8fa stroke #9aa3ad
path 'M -3.5,0 A 3.5,3.5 0 1,0 3.5,0 A 3.5,3.5 0 1,0 -3.5,0 Z M -1.5,0 A 1.5,1.5 0 1,0 1.5,0 A 1.5,1.5 0 1,0 -1.5,0 Z'
stroke none
fill #2a78d6
path 'M -5.99,-1.60 A 6.2,6.2 0 0,1 -1.60,-5.99 L -1.19,-4.44 A 4.6,4.6 0 0,0 -4.44,-1.19 Z'
circle -5.22,-1.40 -4.42,-1.40
circle -1.40,-5.22 -0.60,-5.22
fill #f08a24
path 'M 5.99,1.60 A 6.2,6.2 0 0,1 1.60,5.99 L 1.19,4.44 A 4.6,4.6 0 0,0 4.44,1.19 Z'
circle 5.22,1.40 6.02,1.40
circle 1.40,5.22 2.20,5.22
"

# Select Folder: an open yellow folder with a sheet of paper inside.
render_glyph glyph-folder.png "
stroke-linejoin round
fill #c4a000 stroke #8f7500 stroke-width 1
path 'M 2.5,18.5 L 2.5,4.5 Q 2.5,3.5 3.5,3.5 L 8,3.5 L 10,5.5 L 18.5,5.5 Q 19.5,5.5 19.5,6.5 L 19.5,18.5 Z'
fill #ffffff stroke #babdb6
path 'M 4.5,17 L 4.5,7.5 L 17.5,7.5 L 17.5,17 Z'
fill #edd400 stroke #8f7500
path 'M 1.5,18.5 L 4,9.5 L 21,9.5 L 18.5,18.5 Z'
stroke none fill #fce94f
path 'M 4.8,10.5 L 19.7,10.5 L 19.4,11.5 L 4.5,11.5 Z'
"

# Select Output: the disc with a blue arrow leaving it.
render_glyph glyph-output.png "
push graphic-context
translate 9,13
$GLYPH_DISC_MVG
pop graphic-context
stroke-linejoin miter
fill #3465a4 stroke #ffffff stroke-width 3
path 'M 12,14 L 16.5,9.5 L 14,7 L 21,7 L 21,14 L 18.5,11.5 L 14,16 Z'
stroke #204a87 stroke-width 1
path 'M 12,14 L 16.5,9.5 L 14,7 L 21,7 L 21,14 L 18.5,11.5 L 14,16 Z'
"

# The character set's information button: a white i on a blue circle.
render_glyph glyph-info.png "
fill #3465a4 stroke #204a87 stroke-width 1
circle 11,11 11,1.5
stroke none fill #ffffff
circle 11,6.5 11,7.8
path 'M 9,9 L 12,9 L 12,15 L 13,15 L 13,17 L 9,17 L 9,15 L 10,15 L 10,10 L 9,10 Z'
"

# Add and Remove: a green plus and a red minus of the same build, each with a light
# inner edge along its top and left.
render_glyph glyph-add.png "
stroke-linejoin miter
fill #73d216 stroke #3a7304 stroke-width 1
path 'M 8.5,2.5 L 13.5,2.5 L 13.5,8.5 L 19.5,8.5 L 19.5,13.5 L 13.5,13.5 L 13.5,19.5 L 8.5,19.5 L 8.5,13.5 L 2.5,13.5 L 2.5,8.5 L 8.5,8.5 Z'
fill none stroke #a6ed5e
path 'M 9.5,9.5 L 9.5,3.5 L 12.5,3.5 M 3.5,12.5 L 3.5,9.5 L 9.5,9.5 M 13,9.5 L 18.5,9.5'
"
render_glyph glyph-remove.png "
stroke-linejoin miter
fill #ef2929 stroke #a40000 stroke-width 1
path 'M 2.5,8.5 L 19.5,8.5 L 19.5,13.5 L 2.5,13.5 Z'
fill none stroke #f98989
path 'M 3.5,12.5 L 3.5,9.5 L 18.5,9.5'
"

# Clear all: a list on a sheet, crossed out by a red X. The X's two strokes are
# drawn layer by layer (white rim, dark edge, red core) so they cross cleanly.
render_glyph glyph-clear.png "
fill #ffffff stroke #888a85 stroke-width 1
path 'M 2.5,1.5 L 15.5,1.5 L 15.5,19.5 L 2.5,19.5 Z'
stroke #555753
line 5,5.5 13,5.5
line 5,8.5 13,8.5
line 5,11.5 11,11.5
line 5,14.5 9,14.5
stroke-linecap round
stroke #ffffff stroke-width 6
line 13,13 19,19
line 19,13 13,19
stroke #a40000 stroke-width 4
line 13,13 19,19
line 19,13 13,19
stroke #ef2929 stroke-width 2
line 13,13 19,19
line 19,13 13,19
"

# Generate ISO: the disc with an orange star.
render_glyph glyph-generate.png "
push graphic-context
translate 9,13
$GLYPH_DISC_MVG
pop graphic-context
fill #fcaf3e stroke #ce5c00 stroke-width 1 stroke-linejoin round
path 'M 16.5,0.8 L 17.9,4.6 L 21.9,4.7 L 18.7,7.2 L 19.8,11.1 L 16.5,8.8 L 13.2,11.1 L 14.3,7.2 L 11.1,4.7 L 15.1,4.6 Z'
"
