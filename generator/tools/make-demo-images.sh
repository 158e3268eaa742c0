#!/usr/bin/env bash
# Draws the pictures of the demo sales site (generator/images) with ImageMagick.
# Run from anywhere; overwrites the pictures in place.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/images"
mkdir -p "$out"
cd "$out"
font=DejaVu-Sans
bold=DejaVu-Sans-Bold

# Page background tile and the blue header and footer bands.
convert -size 40x40 xc:'#E8EEF8' -fill '#DCE4EF' -draw 'rectangle 0,0 19,19 rectangle 20,20 39,39' bg.gif
convert -size 630x109 gradient:'#315AC4'-'#274CAC' -fill white -font "$bold" -pointsize 34 \
  -gravity west -annotate +24-10 'Corvane eBook Package' -font "$font" -pointsize 15 \
  -annotate +26+28 'Quality eBooks and Software with Master Resell Rights' header-1.gif
convert -size 630x24 xc:'#315AC4' -fill white -font "$font" -pointsize 11 -gravity center \
  -annotate +0+0 'Corvane eBook Package  -  www.corvane-ebooks.example' footer-1.gif

# Product boxes.
box() { # size, name, title size
  convert -size "$1" gradient:'#4A73D8'-'#1B3A8C' -fill '#FFD23F' -draw "rectangle 0,0 12,$(( ${1#*x} ))" \
    -fill white -font "$bold" -pointsize "$3" -gravity center -annotate +6-20 'Corvane' \
    -font "$font" -pointsize $(( $3 / 2 + 2 )) -annotate +6+14 'eBook Package' -quality 88 "$2"
}
box 210x223 tov-box.jpg 30
box 183x195 tov-box-small.jpg 26

# Sample payment cheque, small and large.
cheque() { # size, name, pointsize
  convert -size "$1" xc:'#F4F8EC' -stroke '#6B8E23' -strokewidth 3 -fill none -draw "rectangle 4,4 $(( ${1%x*} - 5 )),$(( ${1#*x} - 5 ))" \
    -stroke none -fill '#2F4F2F' -font "$bold" -pointsize "$3" -gravity northwest -annotate +18+14 'PAYMENT NOTICE' \
    -font "$font" -annotate +18+$(( $3 * 3 )) 'Pay to the order of: A. Reseller' \
    -annotate +18+$(( $3 * 5 )) 'Amount: 1,250.00' -quality 88 "$2"
}
cheque 392x164 check-small.jpg 14
cheque 550x235 check-big.jpg 20

# Sale notification and the generator's window, as pop-up pictures.
convert -size 446x516 xc:white -fill '#DCE4EF' -draw 'rectangle 0,0 446,60' -fill '#274CAC' -font "$bold" -pointsize 20 \
  -gravity north -annotate +0+18 'Notification of Sale' -fill black -font "$font" -pointsize 14 \
  -gravity northwest -annotate +24+90 'Product: Corvane eBook Package' -annotate +24+120 'Quantity: 1' \
  -annotate +24+150 'Amount received: 27.00' -annotate +24+180 'Status: Completed' receipt-big.gif
window() { # size, name, pointsize
  convert -size "$1" xc:'#ECE9D8' -fill '#315AC4' -draw "rectangle 0,0 ${1%x*},$(( $3 * 2 ))" \
    -fill white -font "$bold" -pointsize "$3" -gravity northwest -annotate +8+$(( $3 / 3 )) 'Pagewright v2.0' \
    -fill none -stroke '#7F9DB9' -draw "rectangle $(( $3 )),$(( $3 * 3 )) $(( ${1%x*} - $3 )),$(( $3 * 8 ))" \
    -draw "rectangle $(( $3 )),$(( $3 * 9 )) $(( ${1%x*} - $3 )),$(( $3 * 14 ))" -stroke none \
    -fill black -font "$font" -pointsize $(( $3 - 2 )) -annotate +$(( $3 * 2 ))+$(( $3 * 4 )) 'Single URL Order Link' \
    -annotate +$(( $3 * 2 ))+$(( $3 * 10 )) 'Html Code Order Link' "$2"
}
window 265x201 ZEL-small.gif 12
window 614x466 ZEL-large.gif 28

# Bullets, ticks, badges and the order button.
convert -size 25x26 xc:white -fill '#CC0000' -draw 'polygon 4,4 21,13 4,22' arrow.gif
convert -size 18x20 xc:white -stroke '#006633' -strokewidth 3 -fill none -draw 'polyline 2,10 7,16 16,3' checkmark2.gif
convert -size 47x53 xc:white -fill '#DAA520' -draw 'roundrectangle 8,22 39,50 4,4' -fill none -stroke '#8B6914' \
  -strokewidth 4 -draw 'arc 12,4 35,36 180,360' secure.gif
convert -size 255x21 xc:white -font "$bold" -pointsize 11 \
  -fill '#1A1F71' -draw 'rectangle 2,2 60,18' -fill '#EB001B' -draw 'rectangle 66,2 124,18' \
  -fill '#2E77BC' -draw 'rectangle 130,2 188,18' -fill '#FF6000' -draw 'rectangle 194,2 252,18' \
  -fill white -annotate +14+15 'CARD' -annotate +78+15 'CARD' -annotate +142+15 'CARD' -annotate +206+15 'CARD' card-logos.gif
convert -size 248x55 gradient:'#FFCC33'-'#FF9900' -fill none -stroke '#B36B00' -strokewidth 2 -draw 'roundrectangle 1,1 246,53 10,10' \
  -stroke none -fill '#3A2000' -font "$bold" -pointsize 22 -gravity center -annotate +0+0 'Order Now!' -quality 90 order2.jpg
convert -size 133x121 xc:white -fill '#CC0000' -draw 'circle 66,60 66,4' -fill white -draw 'circle 66,60 66,14' \
  -fill '#CC0000' -font "$bold" -pointsize 11 -gravity center -annotate +0-8 '100%' -annotate +0+8 'GUARANTEED' -quality 90 guaranteed.jpg
