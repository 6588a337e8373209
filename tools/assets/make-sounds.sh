#!/usr/bin/env bash
# Synthesises the game's sound effects into assets/Sounds with sox: soft bell tones, wooden knocks
# and filtered noise, each with a short attack and a smooth decay, peaks kept below -3 dBFS.
# Output: 16-bit PCM WAV, 44.1 kHz, mono. The generated files are committed, so the game itself
# never needs sox. Run from anywhere: tools/assets/make-sounds.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$root/assets/Sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

fmt=(-r 44100 -b 16 -c 1 -e signed-integer)
# -R keeps the dither repeatable, so running the script again gives the same files.
sx() { sox -R "$@"; }

# note FILE FREQ DURATION [DELAY] [TIMBRE]: one tone with a quick attack and a decaying tail.
# Timbre "bell" adds soft overtones; "soft" is a pure sine; "wood" a short plucked string.
note() {
  local file=$1 freq=$2 dur=$3 delay=${4:-0} timbre=${5:-bell}
  # The fade-out takes all of the note after its attack.
  local tail soft_tail wood_tail
  tail=$(awk -v d="$dur" 'BEGIN { printf "%.3f", d - 0.008 }')
  soft_tail=$(awk -v d="$dur" 'BEGIN { printf "%.3f", d - 0.012 }')
  wood_tail=$(awk -v d="$dur" 'BEGIN { printf "%.3f", d - 0.004 }')
  case $timbre in
    bell)
      sx -n "${fmt[@]}" "$work/f1.wav" synth "$dur" sine "$freq"
      sx -n "${fmt[@]}" "$work/f2.wav" synth "$dur" sine "$(awk -v f="$freq" 'BEGIN { print f * 2 }')"
      sx -n "${fmt[@]}" "$work/f3.wav" synth "$dur" sine "$(awk -v f="$freq" 'BEGIN { print f * 3.01 }')"
      # A rounded attack (no click at the onset), then a ringing logarithmic decay.
      sx -m -v 0.62 "$work/f1.wav" -v 0.22 "$work/f2.wav" -v 0.08 "$work/f3.wav" "$work/n.wav" \
        fade q 0.008 fade l 0 "$dur" "$tail"
      ;;
    soft)
      sx -n "${fmt[@]}" "$work/n.wav" synth "$dur" sine "$freq" vol 0.7 fade q 0.01 "$dur" "$soft_tail"
      ;;
    wood)
      sx -n "${fmt[@]}" "$work/n.wav" synth "$dur" pluck "$freq" vol 0.8 lowpass 5000 \
        fade q 0.002 fade l 0 "$dur" "$wood_tail"
      ;;
  esac
  sx "$work/n.wav" "$file" pad "$delay" 0
}

# mix OUT IN...: sums the parts (each already at a safe level) and trims to the longest.
mix() {
  local dest=$1
  shift
  if [ $# -eq 1 ]; then cp "$1" "$dest"; else sx -m "$@" "$dest"; fi
}

# finish NAME FILE PEAK_DB: gentle low cut, a final tiny fade, the peak set to PEAK_DB dBFS.
finish() {
  sx "$2" "${fmt[@]}" "$out/$1.wav" vol 0.5 highpass 60 fade t 0 -0 0.01 norm "$3"
}

# knock FILE FREQ DUR NOISE_LOWPASS: a wooden knock, a falling sine thump plus a burst of filtered noise.
knock() {
  local file=$1 freq=$2 dur=$3 lp=$4
  local low tail
  low=$(awk -v f="$freq" 'BEGIN { printf "%d", f * 0.55 }')
  tail=$(awk -v d="$dur" 'BEGIN { printf "%.3f", d - 0.002 }')
  sx -n "${fmt[@]}" "$work/k1.wav" synth "$dur" sine "$freq-$low" fade q 0.002 fade l 0 "$dur" "$tail"
  sx -n "${fmt[@]}" "$work/k2.wav" synth 0.04 brownnoise vol 0.5 lowpass "$lp" fade q 0.002 fade l 0 0.04 0.038
  sx -m -v 0.8 "$work/k1.wav" -v 0.7 "$work/k2.wav" "$file"
}

# Selecting a token: a bright wooden pluck. Deselecting: the same, lower and shorter.
note "$work/a.wav" 784 0.16 0 wood
note "$work/b.wav" 1568 0.08 0 soft
mix "$work/sel.wav" -v 1 "$work/a.wav" -v 0.25 "$work/b.wav"
finish SFX_Select "$work/sel.wav" -4
note "$work/a.wav" 523 0.12 0 wood
finish SFX_Deselect "$work/a.wav" -5

# Moving: a token set down on the board.
knock "$work/k.wav" 230 0.14 1400
finish SFX_Move "$work/k.wav" -4

# Capturing: a sharper double knock with a bright crack on top.
knock "$work/k.wav" 300 0.12 2600
knock "$work/k2x.wav" 190 0.16 1200
sx "$work/k2x.wav" "$work/k2d.wav" pad 0.07 0
sx -n "${fmt[@]}" "$work/c.wav" synth 0.06 whitenoise vol 0.25 highpass 2500 lowpass 9000 fade l 0.001 0.06 0.058
mix "$work/cap.wav" "$work/k.wav" "$work/k2d.wav" "$work/c.wav"
finish SFX_Capture "$work/cap.wav" -4

# The friendly crowning: a rising bell arpeggio, C6 E6 G6 C7. The opponent's: softer, minor, lower.
note "$work/1.wav" 1046.5 0.30 0.00
note "$work/2.wav" 1318.5 0.30 0.07
note "$work/3.wav" 1568.0 0.30 0.14
note "$work/4.wav" 2093.0 0.38 0.21
mix "$work/pf.wav" "$work/1.wav" "$work/2.wav" "$work/3.wav" "$work/4.wav"
finish SFX_PromotionFriendly "$work/pf.wav" -5
note "$work/1.wav" 440.0 0.30 0.00 soft
note "$work/2.wav" 523.3 0.30 0.08 soft
note "$work/3.wav" 659.3 0.36 0.16 soft
mix "$work/po.wav" "$work/1.wav" "$work/2.wav" "$work/3.wav"
finish SFX_PromotionOpponent "$work/po.wav" -7

# Game start: an upward fourth, G5 then C6, with a soft low C under it.
note "$work/1.wav" 784.0 0.22 0.00
note "$work/2.wav" 1046.5 0.32 0.12
note "$work/3.wav" 261.6 0.44 0.00 soft
mix "$work/gs.wav" "$work/1.wav" "$work/2.wav" -v 0.5 "$work/3.wav"
finish SFX_GameStart "$work/gs.wav" -5

# Win: a major arpeggio landing on a ringing chord.
note "$work/1.wav" 523.3 0.20 0.00
note "$work/2.wav" 659.3 0.20 0.09
note "$work/3.wav" 784.0 0.20 0.18
note "$work/4.wav" 1046.5 0.32 0.27
note "$work/5.wav" 659.3 0.32 0.27 soft
mix "$work/w.wav" "$work/1.wav" "$work/2.wav" "$work/3.wav" "$work/4.wav" -v 0.6 "$work/5.wav"
finish SFX_GameEndWin "$work/w.wav" -4

# Defeat: a slow, soft descent, G4 E-flat4 C4.
note "$work/1.wav" 392.0 0.22 0.00 soft
note "$work/2.wav" 311.1 0.22 0.16 soft
note "$work/3.wav" 261.6 0.26 0.32 soft
mix "$work/l.wav" "$work/1.wav" "$work/2.wav" "$work/3.wav"
finish SFX_GameEndLose "$work/l.wav" -10

# Draw: two calm, open bell tones, D5 and A5 together, then D5 again.
note "$work/1.wav" 587.3 0.26 0.00
note "$work/2.wav" 880.0 0.26 0.00 soft
note "$work/3.wav" 587.3 0.30 0.22
mix "$work/d.wav" "$work/1.wav" -v 0.5 "$work/2.wav" "$work/3.wav"
finish SFX_GameEndDraw "$work/d.wav" -5

# Button press: a short, soft click.
note "$work/1.wav" 1320 0.05 0 soft
sx -n "${fmt[@]}" "$work/2.wav" synth 0.012 whitenoise vol 0.3 lowpass 4000 fade l 0.001 0.012 0.011
mix "$work/bp.wav" "$work/1.wav" "$work/2.wav"
finish SFX_ButtonPress "$work/bp.wav" -12

# Overlay slide: a soft airy whoosh that swells and fades.
sx -n "${fmt[@]}" "$work/o.wav" synth 0.32 pinknoise vol 0.5 band 1400 900 fade q 0.12 0.32 0.18
finish SFX_OverlaySlide "$work/o.wav" -10

# Timer warning: two short, gentle ticks.
note "$work/1.wav" 990 0.07 0.00 soft
note "$work/2.wav" 990 0.07 0.16 soft
mix "$work/t.wav" "$work/1.wav" "$work/2.wav"
finish SFX_TimerWarning "$work/t.wav" -9

# A refused tap: a dull, low "bonk".
sx -n "${fmt[@]}" "$work/e.wav" synth 0.14 triangle 220-150 fade l 0.004 0.14 0.13 vol 0.7
finish SFX_Empty "$work/e.wav" -8

# A mandatory capture: a quick attention ping, E6 up to A6.
note "$work/1.wav" 1318.5 0.12 0.00
note "$work/2.wav" 1760.0 0.20 0.08
mix "$work/m.wav" "$work/1.wav" "$work/2.wav"
finish SFX_Mandatory "$work/m.wav" -7

clips=("$out"/*.wav)
echo "${#clips[@]} sounds in assets/Sounds"
