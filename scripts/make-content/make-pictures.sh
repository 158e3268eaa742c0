#!/usr/bin/env bash
# Draws the package pictures with ImageMagick:
#   browser/package/images/   pictures shown by the local pages
#   browser/resources/        banners, store picture, program icon and toolbar images
#   generator/resources/      pagewright's window icon
#   desktop/icons/hicolor/    both programs' icons for the desktop menu
# Pictures the programs show get a name@2x.png twin at twice the size, which Qt
# picks on a 2x screen.
# Run from anywhere: bash scripts/make-content/make-pictures.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
pages="$root/browser/package/images"
res="$root/browser/resources"
tb="$res/toolbar"
genres="$root/generator/resources"
hicolor="$root/desktop/icons/hicolor"
mkdir -p "$pages" "$res" "$tb" "$genres"

SANS=DejaVu-Sans
SANSB=DejaVu-Sans-Bold
SERIFB=DejaVu-Serif-Bold
CONDB=DejaVu-Sans-Condensed-Bold

# Written files carry no time stamps or comments, so a rerun gives the same bytes.
save() { # convert options..., output file
    local target="${@: -1}"
    convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "$target"
}

###########################################################################
# Toolbar images: drawn on a 96x96 transparent canvas, then reduced to 24x24
# and 48x48 (@2x).
###########################################################################
icon() { # name, then drawing options
    local name=$1; shift
    save -size 96x96 xc:none "$@" -resize 24x24 "PNG32:$tb/$name.png"
    save -size 96x96 xc:none "$@" -resize 48x48 "PNG32:$tb/$name@2x.png"
}

ARROW="polygon 6,48 46,10 46,32 90,32 90,64 46,64 46,86"
icon back    -fill '#3a86d4' -stroke '#1c4f8c' -strokewidth 5 -draw "$ARROW"
icon forward -fill '#3a86d4' -stroke '#1c4f8c' -strokewidth 5 -draw "$ARROW" -flop

icon stop -fill '#d23a32' -stroke '#8a1a14' -strokewidth 5 \
    -draw "polygon 30,4 66,4 92,30 92,66 66,92 30,92 4,66 4,30" \
    -stroke white -strokewidth 12 -draw "line 30,30 66,66" -draw "line 66,30 30,66"

icon refresh -fill none -stroke '#2e9a3e' -strokewidth 14 -draw "arc 14,14 82,82 -60,210" \
    -stroke '#1d6b29' -strokewidth 3 -fill '#2e9a3e' -draw "polygon 56,2 92,26 52,44"

icon home -fill '#c8412f' -stroke '#7a2317' -strokewidth 4 \
    -draw "polygon 48,6 94,48 2,48" \
    -fill '#f3e3b8' -stroke '#8a6a3a' -draw "rectangle 16,46 80,90" \
    -fill '#7a4b25' -stroke '#4d2d12' -draw "rectangle 40,60 56,90" \
    -fill '#7fb8e8' -stroke '#3d6f9a' -draw "rectangle 62,56 74,68"

icon print -fill white -stroke '#555555' -strokewidth 4 -draw "rectangle 24,6 72,40" \
    -fill '#8a8f98' -stroke '#3c4048' -draw "roundrectangle 4,34 92,74 8,8" \
    -fill white -stroke '#555555' -draw "rectangle 22,60 74,92" \
    -stroke '#9aa0a8' -strokewidth 3 -draw "line 30,72 66,72" -draw "line 30,82 60,82" \
    -fill '#5bd35b' -stroke none -draw "circle 80,46 84,46"

icon font -fill '#1f3f8f' -stroke none -font $SERIFB \
    -pointsize 84 -draw "text 0,84 'A'" \
    -fill '#4f6fbf' -pointsize 48 -draw "text 58,84 'A'"

icon find -fill '#d8ecfb' -stroke '#2d4f7a' -strokewidth 10 -draw "circle 38,38 38,8" \
    -stroke '#5a3a1a' -strokewidth 16 -draw "line 62,62 88,88"

icon bookmarks -fill '#f2c230' -stroke '#a67a10' -strokewidth 4 \
    -draw "polygon 48,4 59,36 93,36 66,56 76,90 48,70 20,90 30,56 3,36 37,36"

icon help -fill '#2f6fc8' -stroke '#1a427a' -strokewidth 4 -draw "circle 48,48 48,4" \
    -fill white -stroke none -font $SANSB -pointsize 66 -gravity center -annotate +1+2 '?'

icon about -fill '#2f6fc8' -stroke '#1a427a' -strokewidth 4 -draw "circle 48,48 48,4" \
    -fill white -stroke none -font $SERIFB -pointsize 66 -gravity center -annotate +0+2 'i'

icon exit -fill none -stroke '#c8342a' -strokewidth 12 -draw "arc 12,16 84,88 -50,230" \
    -draw "line 48,6 48,46"

# The find bar's clear button: 16x16 and 32x32 (@2x).
clear_icon() { # size, output file
    save -size 64x64 xc:none -fill '#8a8f98' -stroke none -draw "circle 32,32 32,2" \
        -stroke white -strokewidth 7 -draw "line 21,21 43,43" -draw "line 43,21 21,43" \
        -resize "$1x$1" "PNG32:$2"
}
clear_icon 16 "$res/findclear.png"
clear_icon 32 "$res/findclear@2x.png"

###########################################################################
# Program icons. Each is drawn once on a 512x512 master; the window icons
# (64x64 and @2x) and the desktop's hicolor sizes are reduced from it.
###########################################################################
hicolor_sizes=(16 22 24 32 48 64 128 256)
program_icon() { # master file, desktop icon name, window icon file (no .png), drawing scale, drawing options
    local master=$1 name=$2 window=$3 scale=$4; shift 4
    save -size 512x512 xc:none -affine "$scale,0,0,$scale,0,0" "$@" "PNG32:$master"
    save "$master" -resize 64x64 "PNG32:$window.png"
    save "$master" -resize 128x128 "PNG32:$window@2x.png"
    local n
    for n in "${hicolor_sizes[@]}"; do
        mkdir -p "$hicolor/${n}x$n/apps"
        save "$master" -resize "${n}x$n" "PNG32:$hicolor/${n}x$n/apps/$name.png"
    done
}
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# packview: a closed book standing on its corner (drawn in 256 units).
program_icon "$master" example.corvane_ebooks.packview "$res/packview" 2 \
    -fill '#f4efe0' -stroke '#8a7a5a' -strokewidth 6 -draw "roundrectangle 58,28 228,240 10,10" \
    -fill '#1f4e8c' -stroke '#10294a' -strokewidth 8 -draw "roundrectangle 28,14 208,226 14,14" \
    -fill '#173b6a' -stroke none -draw "rectangle 32,18 62,222" \
    -fill '#e8b830' -draw "rectangle 88,60 184,70" -draw "rectangle 88,160 184,168" \
    -fill '#f6d76a' -font $SERIFB -pointsize 84 -draw "text 102,146 'C'"

# pagewright: a page with a pencil, as on the software page (drawn in 192 units).
PAGEWRIGHT=(-fill white -stroke '#4a5a6a' -strokewidth 6 -draw "rectangle 30,14 150,178"
    -fill '#3b7cc4' -stroke none -draw "rectangle 42,30 138,56"
    -fill '#9aa8b6' -draw "rectangle 42,70 138,78" -draw "rectangle 42,90 120,98"
    -draw "rectangle 42,110 132,118" -draw "rectangle 42,130 104,138"
    -fill '#e8b830' -stroke '#7a5a00' -strokewidth 4 -draw "polygon 176,36 188,48 116,160 96,168 104,148")
program_icon "$master" example.corvane_ebooks.pagewright "$genres/pagewright" 2.6666667 "${PAGEWRIGHT[@]}"

###########################################################################
# Advertising banners, 468x60 each (and @2x), three clearly different colour
# schemes. The drawing is in 468x60 units; -affine scales it for the @2x twin.
###########################################################################
banner() { # file, gradient from, gradient to, accent, then overlay options
    local file=$1 from=$2 to=$3; shift 3
    local s out
    for s in 1 2; do
        out=$res/$file
        [ "$s" = 1 ] || out=${out%.png}@${s}x.png
        save -size $((468 * s))x$((60 * s)) "gradient:$from-$to" -rotate -90 -resize "$((468 * s))x$((60 * s))!" \
            -affine "$s,0,0,$s,0,0" \
            "$@" -fill none -stroke '#00000060' -strokewidth 2 -draw "rectangle 0,0 467,59" \
            "PNG24:$out"
    done
}

# 1: AequaLizer Pro, an audio equaliser (deep blue and cyan, with level bars)
banner ad1.png '#0b1f4a' '#1570a8' \
    -fill '#3fe0ff' -stroke none \
    -draw "rectangle 14,38 20,52" -draw "rectangle 24,24 30,52" -draw "rectangle 34,14 40,52" \
    -draw "rectangle 44,28 50,52" -draw "rectangle 54,20 60,52" -draw "rectangle 64,34 70,52" \
    -fill white -font $SANSB -pointsize 22 -draw "text 84,30 'AequaLizer Pro'" \
    -fill '#bfefff' -font $SANS -pointsize 12 -draw "text 86,48 '31-band audio equaliser for your PC'" \
    -fill '#3fe0ff' -draw "roundrectangle 356,16 456,44 8,8" \
    -fill '#0b1f4a' -font $SANSB -pointsize 13 -draw "text 366,35 'Free Trial'"

# 2: ExpressPro Mailer, a fast newsletter sender (orange and red, with an envelope)
banner ad2.png '#b8260f' '#f39a1c' \
    -fill white -stroke '#7a1a08' -strokewidth 2 -draw "rectangle 14,14 64,46" \
    -fill none -draw "polyline 14,14 39,33 64,14" \
    -stroke none -fill '#ffe9a8' -draw "polygon 70,20 82,30 70,40" \
    -fill white -font $SANSB -pointsize 22 -draw "text 92,30 'ExpressPro Mailer'" \
    -fill '#fff0d0' -font $SANS -pointsize 12 -draw "text 94,48 'Send 10,000 newsletters an hour'" \
    -fill '#ffe14a' -draw "roundrectangle 348,16 456,44 8,8" \
    -fill '#8a1a08' -font $SANSB -pointsize 13 -draw "text 362,35 'Get it Now'"

# 3: 123Sale Lister, an auction listing helper (green, with a price tag)
banner ad3.png '#0f5a22' '#5cbf3a' \
    -fill '#ffe14a' -stroke '#7a5a00' -strokewidth 2 -draw "polygon 12,30 28,12 66,12 66,48 28,48" \
    -fill '#0f5a22' -stroke none -draw "circle 26,30 29,30" \
    -fill '#5a3a00' -font $SANSB -pointsize 14 -draw "text 34,35 '123'" \
    -fill white -font $SANSB -pointsize 22 -draw "text 80,30 '123Sale Lister'" \
    -fill '#e6ffd8' -font $SANS -pointsize 12 -draw "text 82,48 'List auctions in minutes, not hours'" \
    -fill white -draw "roundrectangle 348,16 456,44 8,8" \
    -fill '#0f5a22' -font $SANSB -pointsize 13 -draw "text 358,35 'Try it Free'"

###########################################################################
# Package banner, 500x144 and @2x: the splash screen and the about box show
# it. The top-left strip stays light, as the splash's countdown is drawn over it.
package_banner() { # scale, output file
    local s=$1
    save -size $((500 * s))x$((144 * s)) gradient:'#fdfaf1'-'#dde8f5' -affine "$s,0,0,$s,0,0" \
        -fill '#1f4e8c' -stroke none -draw "rectangle 0,114 499,143" \
        -fill '#e8b830' -draw "rectangle 0,112 499,114" \
        -fill '#f4efe0' -stroke '#8a7a5a' -strokewidth 2 -draw "roundrectangle 40,30 100,104 4,4" \
        -fill '#1f4e8c' -stroke '#10294a' -strokewidth 3 -draw "roundrectangle 30,24 92,98 5,5" \
        -fill '#173b6a' -stroke none -draw "rectangle 32,26 42,96" \
        -fill '#e8b830' -draw "rectangle 52,38 84,41" -draw "rectangle 52,80 84,83" \
        -fill '#f6d76a' -font $SERIFB -pointsize 30 -draw "text 55,72 'C'" \
        -fill '#8a2a22' -draw "rectangle 426,46 436,104" \
        -fill '#2a4a7a' -draw "rectangle 438,54 447,104" \
        -fill '#2f6a3a' -draw "rectangle 449,42 461,104" \
        -fill '#9a7420' -draw "rectangle 463,58 472,104" \
        -fill '#5a2a6a' -draw "rectangle 474,50 485,104" \
        -fill '#6a4a2a' -draw "rectangle 420,104 490,108" \
        -fill '#10294a' -font $SERIFB -pointsize 22 -draw "text 112,60 'Corvane eBook Package'" \
        -fill '#3b5f8c' -font $SANSB -pointsize 13 -draw "text 114,84 'Version 3.2.1'" \
        -fill '#4a5a6a' -font $SANS -pointsize 12 -draw "text 114,102 'eBooks and programs to read, use and resell'" \
        -fill white -font $SANSB -pointsize $((13 * s)) -gravity south -annotate +0+$((7 * s)) 'Read it   •   Use it   •   Resell it' \
        "PNG24:$2"
}
package_banner 1 "$res/banner.png"
package_banner 2 "$res/banner@2x.png"

###########################################################################
# Outside eBook store picture, 154x139 and @2x (no store name: the link target
# is configurable). -affine scales the drawing; -annotate takes scaled sizes
# and resets the affine setting.
###########################################################################
store() { # scale, output file
    local s=$1
    save -size $((154 * s))x$((139 * s)) gradient:'#fdf6e3'-'#ead8ae' -affine "$s,0,0,$s,0,0" \
        -fill none -stroke '#7a5a2a' -strokewidth 2 -draw "rectangle 1,1 152,137" \
        -fill '#5a2a14' -stroke none -font $SERIFB -pointsize $((17 * s)) -gravity north -annotate +0+$((6 * s)) 'Free Classic' \
        -fill '#5a2a14' -font $SERIFB -pointsize $((17 * s)) -annotate +0+$((25 * s)) 'eBooks' \
        -gravity northwest -affine "$s,0,0,$s,0,0" \
        -fill '#8a2a22' -draw "rectangle 30,52 44,100" \
        -fill '#2a4a7a' -draw "rectangle 46,56 58,100" \
        -fill '#2f6a3a' -draw "rectangle 60,50 76,100" \
        -fill '#9a7420' -draw "rectangle 78,58 90,100" \
        -fill '#5a2a6a' -draw "rectangle 92,54 106,100" \
        -fill '#8a2a22' -draw "rectangle 108,60 122,100" \
        -fill '#6a4a2a' -draw "rectangle 24,100 130,105" \
        -fill '#f4e3b4' -draw "rectangle 32,58 42,60" -draw "rectangle 62,56 74,58" -draw "rectangle 94,60 104,62" \
        -fill '#b8261a' -font $SANSB -pointsize $((12 * s)) -gravity south -annotate +0+$((18 * s)) 'Read them free' \
        -fill '#5a3a1a' -font $SANS -pointsize $((10 * s)) -annotate +0+$((5 * s)) 'Click here to browse' \
        "PNG24:$2"
}
store 1 "$res/store.png"
store 2 "$res/store@2x.png"

###########################################################################
# Pictures of the local pages.
###########################################################################
# Header banner, 540x72
save -size 540x72 gradient:'#1f4e8c'-'#3b7cc4' -rotate 0 \
    -fill '#f4efe0' -stroke '#8a7a5a' -strokewidth 1 -draw "rectangle 20,14 58,60" \
    -fill '#e8b830' -stroke '#10294a' -strokewidth 2 -draw "rectangle 14,10 52,56" \
    -fill '#10294a' -stroke none -font $SERIFB -pointsize 28 -draw "text 23,44 'C'" \
    -fill white -font $SERIFB -pointsize 26 -draw "text 72,38 'Corvane eBook Package'" \
    -fill '#d8e8ff' -font $SANS -pointsize 12 -draw "text 74,58 'eBooks, software and the rights to resell them'" \
    "PNG24:$pages/header.png"

# eBook cover thumbnails, 72x100
cover() { # file, background, accent, line 1, line 2, line 3
    save -size 72x100 "xc:$2" \
        -fill "$3" -draw "rectangle 0,0 5,99" \
        -fill none -stroke '#00000080' -strokewidth 1 -draw "rectangle 0,0 71,99" -stroke none \
        -fill "$3" -draw "rectangle 12,62 64,64" \
        -fill white -font $CONDB -pointsize 10 -gravity north \
        -annotate +3+14 "$4" -annotate +3+27 "$5" -annotate +3+40 "$6" \
        -fill "$3" -font $SANS -pointsize 7 -gravity south -annotate +3+8 'CORVANE' \
        "PNG24:$pages/$1"
}
cover cover-homeoffice.png '#27496d' '#f0c040' 'THE HOME' 'OFFICE' 'HANDBOOK'
cover cover-plainwords.png '#6d2727' '#f3d9a0' 'PLAIN' 'WORDS FOR' 'THE WEB'
cover cover-money.png      '#4a3a6e' '#a0e0d0' 'MONEY' 'HABITS' 'THAT LAST'
cover cover-maillist.png   '#7a4a12' '#fbe6b0' 'BUILDING' 'A MAIL' 'LIST'

# Program pictures for the software page, 48x48
save -size 192x192 xc:none "${PAGEWRIGHT[@]}" -resize 48x48 "PNG32:$pages/pagewright.png"

save -size 192x192 xc:none \
    -fill '#7a2a6a' -stroke '#3a1030' -strokewidth 6 -draw "roundrectangle 20,30 172,166 14,14" \
    -fill '#f6f0e4' -stroke '#8a7a5a' -strokewidth 4 -draw "rectangle 36,46 94,152" -draw "rectangle 98,46 156,152" \
    -stroke '#b0a488' -strokewidth 4 -draw "line 46,68 84,68" -draw "line 46,84 84,84" -draw "line 46,100 80,100" \
    -draw "line 108,68 146,68" -draw "line 108,84 146,84" -draw "line 108,100 140,100" \
    -fill '#7a2a6a' -stroke none -font $SANSB -pointsize 30 -draw "text 64,140 'QVX'" \
    -resize 48x48 "PNG32:$pages/qvxreader.png"

# Rights seal, 48x48
save -size 192x192 xc:none \
    -fill '#c8412f' -stroke none -draw "polygon 60,120 40,186 70,170 90,190 96,130" \
    -draw "polygon 132,120 152,186 122,170 102,190 96,130" \
    -fill '#e8b830' -stroke '#9a7420' -strokewidth 6 -draw "circle 96,84 96,10" \
    -fill none -stroke '#9a7420' -strokewidth 3 -draw "circle 96,84 96,24" \
    -fill '#6a4a10' -stroke none -font $SANSB -pointsize 34 -gravity center -annotate +0-14 'MRR' \
    -resize 48x48 "PNG32:$pages/seal.png"

# Download arrow, 16x16
save -size 64x64 xc:none \
    -fill '#2e9a3e' -stroke '#1d6b29' -strokewidth 3 -draw "polygon 22,4 42,4 42,28 56,28 32,52 8,28 22,28" \
    -fill '#555555' -stroke none -draw "rectangle 6,54 58,60" \
    -resize 16x16 "PNG32:$pages/download.png"

echo "pictures written to $pages and $res"
