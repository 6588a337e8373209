#!/usr/bin/env bash
# Renders every SVG of assets/Textures through SDL_image and lays them out on contact sheets
# (one per group) in the folder given, for looking at the art. Needs ImageMagick's montage.
# Usage: tools/assets/contact-sheet.sh OUTDIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:?usage: contact-sheet.sh OUTDIR}
mkdir -p "$out/png"
# shellcheck disable=SC2046  # pkg-config prints several flags on purpose
cc -O1 -o "$out/load-assets" "$root/tools/assets/load-assets.c" $(pkg-config --cflags --libs sdl2 SDL2_image)
"$out/load-assets" -o "$out/png" "$root"/assets/Textures/*.svg >/dev/null

sheet() {
  local name=$1 size=$2
  shift 2
  (cd "$out/png" && montage -label '%t' -font DejaVu-Sans -pointsize 10 -background '#7d8a8f' \
    -geometry "${size}x${size}+4+4" -tile 10x "$@" "$out/$name.png")
}
sheet board-and-effects 150 TKN_*.png tokenDraw.svg.png empty128.svg.png BRD_Square*.png FX_*.png BBL_*.png \
  ICO_MandatoryCapture.svg.png
sheet controls 150 BTN_*.png ICO_*.png TGL_*.png UI_*.png PRG_*.png TMR_*.png
sheet avatars-and-badges 150 AVT_*.png BDG_*.png
sheet screens 260 BG_*.png TRN_*.png TILE_*.png LOGO_*.png PNL_*.png BRD_Board.svg.png BRD_Frame.svg.png
sheet trays 460 tokenCounter_*_[0-9]*.png
echo "contact sheets in $out"
