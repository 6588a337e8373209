#!/usr/bin/env bash
# Checks the game's art and sounds: every SVG in assets/Textures must load through SDL_image (the
# reader the game uses) and every WAV in assets/Sounds must be 16-bit PCM, 44.1 kHz, mono and short.
# Builds its small loader with the system compiler; needs the SDL2 and SDL2_image development files.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2046  # pkg-config prints several flags on purpose
cc -O1 -o "$work/load-assets" "$root/tools/assets/load-assets.c" $(pkg-config --cflags --libs sdl2 SDL2_image)

shopt -s nullglob
svgs=("$root"/assets/Textures/*.svg)
wavs=("$root"/assets/Sounds/*.wav)
if [ ${#svgs[@]} -eq 0 ] || [ ${#wavs[@]} -eq 0 ]; then
  echo "check-assets: no SVG or no WAV found under assets/" >&2
  exit 1
fi

status=0
"$work/load-assets" "${svgs[@]}" "${wavs[@]}" >"$work/report.txt" || status=1
grep '^FAIL' "$work/report.txt" >&2 || true
echo "check-assets: ${#svgs[@]} pictures, ${#wavs[@]} sounds, $(grep -c '^FAIL' "$work/report.txt" || true) failed"
exit $status
