#!/usr/bin/env bash
# Builds the surface benchmark and runs it under Wine; prints the timings.
# lm64 by default; LM_TARGETS="i686 x86_64" runs both builds (lm32 is slow
# where Wine's 32-bit half is emulated).
# With ImageMagick's convert on the machine, the benchmark's 4000x3000 picture
# is resized by convert too (best of three, less the time convert takes to
# read the picture and write nothing) and the figures are passed to the
# benchmark, which prints its resamplers' times beside them.
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
export LM_TARGETS=${LM_TARGETS:-x86_64}

bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

source "$LM_ROOT/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'lm_wine_stop; rm -rf "$work"' EXIT
lm_wine_start "$LM_BUILD/wineprefix-bench"

# Best wall time of three runs of a command, in milliseconds.
best_ms() {
  local best="" i start end ms
  for i in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"   # in microseconds
}

magick_args=()
first=1
for target in $LM_TARGETS; do
  case $target in i686) name=lm32;; x86_64) name=lm64;; esac
  cmake --build "$LM_BUILD/$name" --target surface_bench -- --no-print-directory >/dev/null
  exe="$LM_BUILD/$name/bench/surface_bench.exe"
  if [ $first = 1 ] && command -v convert >/dev/null; then
    first=0
    "$LM_WINE64" "$exe" --write-picture "Z:$work/picture.bgra"
    convert -size 4000x3000 -depth 8 "BGRA:$work/picture.bgra" "$work/picture.mpc"
    read_only=$(best_ms convert "$work/picture.mpc" null:)
    threads=$(convert -list resource | awk '/Thread/ {print $2}')
    for filter in Point Triangle Catrom Lanczos; do
      us=$(best_ms convert "$work/picture.mpc" -filter $filter -resize '1920x1080!' null:)
      ms=$(awk -v a="$us" -v b="$read_only" 'BEGIN { printf "%.1f", (a - b) / 1000 }')
      magick_args+=("$filter=$ms")
      echo "convert -filter $filter -resize 1920x1080!: $ms ms ($threads threads)"
    done
  fi
  "$LM_WINE64" "$exe" "${magick_args[@]}"
done
