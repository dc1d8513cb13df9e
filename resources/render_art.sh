#!/usr/bin/env bash
# Redraws every picture in resources/rendered/ from the SVG sources in
# resources/art/. The rendered files are committed, so a build never runs
# this; run it after changing a source, and commit what it writes.
#
# The output is the same, byte for byte, on every run: nothing it writes
# carries a date, a time or a path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
art=$here/art
out=$here/rendered

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have rsvg-convert || need+=(librsvg2-bin)
have icotool || need+=(icoutils)
have convert || need+=(imagemagick)
have python3 || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# 8-bit RGBA, best zlib effort, no text, time or colour-space chunks.
save_png() { # save_png SOURCE_PNG NAME [convert options before writing]
  local src=$1 name=$2
  shift 2
  convert "$src" "$@" -strip -define png:exclude-chunks=date,time \
    -define png:compression-level=9 -define png:compression-filter=5 \
    -define png:compression-strategy=1 "PNG32:$out/$name"
}

render() { # render SVG SIZE OUT_PNG
  rsvg-convert -w "$2" -h "$2" "$art/$1" -o "$3"
}

pcts=(100 125 150 200)

# Title-strip icon. 16 px has its own pixel-fitted drawing.
title_px=(16 20 24 32)
for i in 0 1 2 3; do
  px=${title_px[$i]}
  if [ "$px" -eq 16 ]; then svg=leaves_16.svg; else svg=leaves.svg; fi
  render "$svg" "$px" "$work/title.png"
  save_png "$work/title.png" "leaves_title_${pcts[$i]}.png"
done

# Button icons: 20 px at 100 %.
icon_px=(20 25 30 40)
for name in leaves tick peach; do
  for i in 0 1 2 3; do
    render "$name.svg" "${icon_px[$i]}" "$work/icon.png"
    save_png "$work/icon.png" "icon_${name}_${pcts[$i]}.png"
  done
done

# Title-strip buttons: one sheet, a row per scale, six cells a row (see the
# comment at the top of caption_buttons.svg).
rsvg-convert "$art/caption_buttons.svg" -o "$work/caption.png"
cells=(30 38 45 60)
tops=(0 30 68 113)
states=(close_normal close_hover close_pressed min_normal min_hover min_pressed)
for i in 0 1 2 3; do
  cell=${cells[$i]}
  for k in 0 1 2 3 4 5; do
    save_png "$work/caption.png" "sys_${states[$k]}_${pcts[$i]}.png" \
      -crop "${cell}x${cell}+$((k * cell))+${tops[$i]}" +repage
  done
done

# What the main window draws goes into the exe ready to draw: premultiplied,
# top-down and packed (pack_pixels.py), so the first paint needs no image
# codec. The PNGs stay as the reference the pixels are checked against.
for png in "$out"/leaves_title_*.png "$out"/icon_*.png "$out"/sys_*.png; do
  python3 "$here/pack_pixels.py" "$png" "${png%.png}.pix"
done

# Program icon: 16, 32 and 48 px, 256 colours with a 1-bit mask. The mask is
# cut at half alpha and the hidden pixels are made black, so each image has at
# most 256 colours and icotool writes it as 8-bit with an AND mask.
ico_parts=()
for px in 16 32 48; do
  if [ "$px" -eq 16 ]; then svg=leaves_16.svg; else svg=leaves.svg; fi
  render "$svg" "$px" "$work/ico_src_$px.png"
  convert "$work/ico_src_$px.png" -channel A -threshold 50% +channel \
    -background black -alpha background +dither -colors 255 \
    -strip "PNG32:$work/ico_$px.png"
  ico_parts+=("$work/ico_$px.png")
done
icotool -c -b 8 -o "$out/app.ico" "${ico_parts[@]}"

# Donation picture: flat colour and code squares, so a PNG of 64 colours
# without dithering keeps every edge of the codes exact, at a quarter of
# what a JPEG of it weighed.
rsvg-convert "$art/donation.svg" -o "$work/donation.png"
convert "$work/donation.png" -background white -alpha remove -alpha off +dither -colors 64 \
  -strip -define png:exclude-chunks=date,time -define png:compression-level=9 \
  -define png:compression-filter=5 -define png:compression-strategy=1 "PNG8:$out/donation.png"

echo "Rendered $(find "$out" -type f | wc -l) files into $out"
