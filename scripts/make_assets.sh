#!/usr/bin/env bash
# Makes the program's own images and sound: the window and bundle icons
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

# A water drop in a 256 box: round at the bottom, pointed at the top.
drop='path "M 128,30 C 128,30 58,112 58,160 A 70,70 0 0 0 198,160 C 198,112 128,30 128,30 Z"'
shine='path "M 96,164 A 34,34 0 0 0 122,196" '

icon_256() {
  convert -size 256x256 xc:none \
    -fill "$blue" -draw "roundrectangle 8,8 247,247 56,56" \
    -fill white -draw "$drop" \
    -fill none -stroke "$blue" -strokewidth 10 -draw "$shine" \
    "${png_opts[@]}" "PNG32:$1"
}

icon_256 "$work/icon-256.png"
for s in 16 24 32 48 64 128; do
  convert "$work/icon-256.png" -resize "${s}x${s}" "${png_opts[@]}" "PNG32:$work/icon-$s.png"
done

mkdir -p native/icons src/assets src/audio
cp "$work/icon-32.png" native/icons/32x32.png
cp "$work/icon-128.png" native/icons/128x128.png
convert "$work/icon-256.png" "${png_opts[@]}" "PNG32:native/icons/128x128@2x.png"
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
