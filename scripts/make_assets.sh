#!/usr/bin/env bash
# Makes the program's own images and sound: the window, menu and bundle icons
# (native/icons/), the logo and mark (src/assets/) and the popup sound
# (src/audio/bubble.mp3). Needs ImageMagick and sox with MP3 support; the
# outputs are committed, so a normal build does not run this.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

blue='#1e88c8'
deep='#0f5e96'
png_opts=(-define png:exclude-chunks=date,time,tIME +set date:create +set date:modify -strip)

# The icon in a 256 box: a rounded square holding a water drop (round at the
# bottom, pointed at the top) with its shine, a thin crescent. The same figures
# make the PNGs (ImageMagick) and the scalable SVG.
square=(8 8 247 247 56) # left, top, right, bottom, corner radius
drop_path='M 128,30 C 128,30 58,112 58,160 A 70,70 0 0 0 198,160 C 198,112 128,30 128,30 Z'
shine_path='M 96,164 A 34,34 0 0 0 122,196 L 96,164'
shine_width=10
drop="path \"$drop_path\""
shine="path \"$shine_path\""

icon_256() {
  convert -size 256x256 xc:none \
    -fill "$blue" -draw "roundrectangle ${square[0]},${square[1]} ${square[2]},${square[3]} ${square[4]},${square[4]}" \
    -fill white -draw "$drop" \
    -fill none -stroke "$blue" -strokewidth "$shine_width" -draw "$shine" \
    "${png_opts[@]}" "PNG32:$1"
}

# ImageMagick's coordinates name pixel centres, an SVG's pixel corners: hence
# the half-pixel shift.
icon_svg() {
  cat <<SVG
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <g transform="translate(0.5 0.5)">
    <rect x="${square[0]}" y="${square[1]}" width="$((square[2] - square[0]))" height="$((square[3] - square[1]))" rx="${square[4]}" fill="$blue"/>
    <path d="$drop_path" fill="#ffffff"/>
    <path d="$shine_path" fill="none" stroke="$blue" stroke-width="$shine_width"/>
  </g>
</svg>
SVG
}

icon_256 "$work/icon-256.png"
for s in 16 24 32 48 64 128; do
  convert "$work/icon-256.png" -resize "${s}x${s}" "${png_opts[@]}" "PNG32:$work/icon-$s.png"
done

mkdir -p native/icons src/assets src/audio
# The menu icon's sizes (the hicolor theme's), and the same artwork scalable.
for s in 16 24 32 48 64 128; do
  cp "$work/icon-$s.png" "native/icons/${s}x${s}.png"
done
convert "$work/icon-256.png" "${png_opts[@]}" "PNG32:native/icons/128x128@2x.png"
icon_svg > native/icons/icon.svg
# The application icon: six sizes, 16 to 256, each a 32-bit PNG.
convert "$work/icon-16.png" "$work/icon-24.png" "$work/icon-32.png" "$work/icon-48.png" \
  "$work/icon-64.png" "$work/icon-256.png" -define icon:format=png native/icons/icon.ico

# The bundle's Apple icon: 'icns' container with the 128 and 256 PNGs.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
{
  n128=$(stat -c %s "$work/icon-128.png")
  n256=$(stat -c %s "$work/icon-256.png")
  printf 'icns'; be32 $((8 + 8 + n128 + 8 + n256))
  printf 'ic07'; be32 $((8 + n128)); cat "$work/icon-128.png"
  printf 'ic08'; be32 $((8 + n256)); cat "$work/icon-256.png"
} > native/icons/icon.icns

# The product logo: 500 x 500, no alpha.
convert -size 500x500 xc:white \
  -fill "$blue" -draw "roundrectangle 20,20 479,479 110,110" \
  \( -size 256x256 xc:none -fill white -draw "$drop" \
     -fill none -stroke "$blue" -strokewidth 10 -draw "$shine" -resize 340x340 \) \
  -gravity center -composite -alpha off "${png_opts[@]}" PNG24:src/assets/wempo-logo.png

# The product mark: the drop alone, 109 x 150 with alpha.
convert -size 256x256 xc:none -fill "$deep" -draw "$drop" -trim +repage \
  -resize 109x150\! "${png_opts[@]}" PNG32:src/assets/wempo-mark.png

# The popup sound: two short rising blips, like a bubble, 48 kHz MP3.
sox -n -r 48000 -c 1 "$work/b1.wav" synth 0.11 sine 340-1100 fade q 0.004 0.11 0.07 vol 0.7
sox -n -r 48000 -c 1 "$work/b2.wav" synth 0.09 sine 620-1650 fade q 0.004 0.09 0.06 vol 0.45
sox -n -r 48000 -c 1 "$work/gap.wav" trim 0 0.04
sox "$work/b1.wav" "$work/gap.wav" "$work/b2.wav" "$work/bubble.wav" pad 0 0.78
sox "$work/bubble.wav" -C 128 src/audio/bubble.mp3

echo "made native/icons/*, src/assets/wempo-logo.png, src/assets/wempo-mark.png, src/audio/bubble.mp3"
