#!/usr/bin/env bash
# Viewer benchmark (lm64 only: lm32 runs under emulation on machines without
# 32-bit support, which would time the emulator). Prints
#  1. the time from starting lm64.exe with a 4000x3000 JPEG on its command line
#     to the first painted frame of that picture, a few times with the median
#     (and the part from the window to that frame),
#     beside djpeg decoding the same file on the Linux side (not under Wine);
#  2. the open of that file into a picture surface inside one process, beside djpeg;
#  3. an in-process Viewer's open of that file again, as the next picture of
#     a folder, to its painted frame; the time of one frame tick with a 1920x1080 view
#     at 100 %, at 73.5 % (with each zoom filter) and at 73.4 % and 73.44 %,
#     where the source positions seldom or never repeat (bicubic and Lanczos-3);
#     and the effect preview at 100 % (none, brightness, sharpness, mosaic,
#     blur): a tick while nothing changes, after a parameter moved, after a scroll;
#  4. a batch of [resize to 1920x1080 Lanczos-3, save JPEG] over 50 such
#     photos in pictures per second, beside vips thumbnail when it is there.
# Each runs on an Xvfb display of its own: the last one's screen is sized so
# that the fitted window's view is exactly 1920x1080. Each checks that its
# work was done; one that fails says what was missing, the others still run,
# and the benchmark ends with exit code 1.
set -euo pipefail
# vips thumbnail, the batch's peer, for the benchmark only.
export LM_EXTRA_PACKAGES=libvips-tools
source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" viewer_bench

# vips thumbnail is the batch's comparison: libvips-tools is installed for
# this benchmark alone, never for the tests.
if ! command -v vips >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  echo "[bench] installing libvips-tools" >&2
  { $SUDO apt-get update -qq &&
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libvips-tools >/dev/null; } ||
    echo "[bench] libvips-tools could not be installed: the batch runs without its comparison" >&2
fi

# A photo-like plasma with a flat patch of a known colour in the middle, where
# the window's centre shows it at any zoom; 4:2:0 like a camera's JPEG.
PATCH=230,120,30
picture="$work/bench-4000x3000.jpg"
echo "[bench] making $(basename "$picture") with ImageMagick" >&2
convert -seed 7 -size 4000x3000 plasma:fractal -fill "rgb($PATCH)" -draw 'rectangle 1400,1050 2599,1949' \
  -sampling-factor 2x2 -quality 90 "$picture"

# djpeg's decode of the same file: the floor any viewer stands on.
djpeg_ms=()
for _ in $(seq 1 "$RUNS"); do
  t0=$(date +%s%N); djpeg -outfile /dev/null "$picture"; t1=$(date +%s%N)
  djpeg_ms+=("$(( (t1 - t0) / 1000 ))")
done
djpeg_median=$(printf '%s\n' "${djpeg_ms[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }')
echo "djpeg -outfile /dev/null $(basename "$picture") (libjpeg-turbo $(djpeg -version 2>&1 | awk '/version/ {print $3}'), Linux, not under Wine): $djpeg_median ms median of $RUNS"

failed=()

# The decode part alone: the open into a picture surface, in process.
export LM_FORCE_XVFB=1
LM_XVFB_SCREEN=1024x768x24 lm_wine_start "$LM_BUILD/wineprefix-bench"
"$LM_WINE64" "$bench" --open "$(windows_path "$picture")" "$((RUNS * 2 + 1))" "djpeg=$djpeg_median" | tr -d '\r' ||
  failed+=(open)
lm_wine_stop

# The program in a folder of its own: its settings file starts with the defaults.
mkdir -p "$work/program"
cp "$LM_BUILD/lm64/lm64.exe" "$work/program/"

export LM_FORCE_XVFB=1
LM_XVFB_SCREEN=2560x1600x24 lm_wine_start "$LM_BUILD/wineprefix-bench"
"$LM_WINE64" "$bench" --startup "$(windows_path "$work/program/lm64.exe")" "$(windows_path "$picture")" \
  "$RUNS" "$PATCH" "djpeg=$djpeg_median" | tr -d '\r' || failed+=(startup)
screen=$("$LM_WINE64" "$bench" --screen-for 1920 1080 | tr -d '\r')
lm_wine_stop

LM_XVFB_SCREEN=${screen}x24 lm_wine_start "$LM_BUILD/wineprefix-bench"
echo "(screen $screen)"
(cd "$work" && "$LM_WINE64" "$bench" --tick "$(windows_path "$picture")" | tr -d '\r') || failed+=(tick)

# 4. A batch of [resize to 1920x1080 Lanczos-3, save JPEG] over photos of 12
#    megapixels, beside vips thumbnail of the same files to the same size when
#    libvips-tools is on the machine.
photos="$work/batch-photos"
rm -rf "$photos" "$work/batch-out" "$work/batch-vips"
mkdir -p "$photos" "$work/batch-out" "$work/batch-vips"
cp "$picture" "$photos/p00.jpg"
for n in $(seq -w 1 49); do cp "$photos/p00.jpg" "$photos/p$n.jpg"; done
vips_arg=
if command -v vips >/dev/null; then
  t0=$(date +%s%N)
  for f in "$photos"/*.jpg; do
    vips thumbnail "$f" "$work/batch-vips/$(basename "$f")[Q=90]" 1920 --height 1080 --size force
  done
  t1=$(date +%s%N)
  vips_arg="vips=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", ns / 1e9 }')"
else
  echo "(vips is not installed: libvips-tools gives the comparison)"
fi
(cd "$work" && "$LM_WINE64" "$bench" --batch "$(windows_path "$photos")" "$(windows_path "$work/batch-out")" \
  $vips_arg | tr -d '\r') || failed+=(batch)

if [ ${#failed[@]} -gt 0 ]; then
  echo "[bench] FAILED: ${failed[*]} (the lines above say what was missing)" >&2
  exit 1
fi
