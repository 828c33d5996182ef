#!/usr/bin/env bash
# Builds the surface benchmark and runs it under Wine; prints the timings.
# lm64 by default; LM_TARGETS="i686 x86_64" runs both builds (lm32 is slow
# where Wine's 32-bit half is emulated).
# The benchmark's 4000x3000 picture is resized to 1920x1080 by three peers too,
# whose figures are passed to the benchmark, which prints its resamplers'
# times beside them (best of five each):
#  - ImageMagick's convert, less the time convert takes to read the picture
#    and write nothing;
#  - Pillow (python3-pil) on the picture already in memory, timed inside Python;
#  - vips resize (libvips-tools), less the time of vips avg, which starts,
#    reads the same picture and writes nothing.
# Pillow and libvips are installed here, for the benchmark only.
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
export LM_TARGETS=${LM_TARGETS:-x86_64}

LM_EXTRA_PACKAGES="python3-pil libvips-tools" bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

source "$LM_ROOT/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'lm_wine_stop; rm -rf "$work"' EXIT
lm_wine_start "$LM_BUILD/wineprefix-bench"

# Best wall time of five runs of a command, in microseconds: the machine may be shared.
best_ms() {
  local best="" i start end ms
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"   # in microseconds
}

# Milliseconds from microseconds a less b, one decimal.
less_ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a - b) / 1000 }'; }

peer_args=()
first=1
for target in $LM_TARGETS; do
  case $target in i686) name=lm32;; x86_64) name=lm64;; esac
  cmake --build "$LM_BUILD/$name" --target surface_bench -- --no-print-directory >/dev/null
  exe="$LM_BUILD/$name/bench/surface_bench.exe"
  if [ $first = 1 ]; then
    first=0
    "$LM_WINE64" "$exe" --write-picture "Z:$work/picture.bgra"
    # Filters of the same kind, in our order: nearest, bilinear, bicubic (Catmull-Rom), Lanczos-3.
    if command -v convert >/dev/null; then
      convert -size 4000x3000 -depth 8 "BGRA:$work/picture.bgra" "$work/picture.mpc"
      read_only=$(best_ms convert "$work/picture.mpc" null:)
      threads=$(convert -list resource | awk '/Thread/ {print $2}')
      for filter in Point Triangle Catrom Lanczos; do
        ms=$(less_ms "$(best_ms convert "$work/picture.mpc" -filter $filter -resize '1920x1080!' null:)" "$read_only")
        peer_args+=("convert:$filter=$ms")
        echo "convert -filter $filter -resize 1920x1080!: $ms ms ($threads threads)"
      done
    fi
    # Debian's Python, which python3-pil serves (another python3 may come first on the PATH).
    if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
      pillow=$(/usr/bin/python3 - "$work/picture.bgra" <<'PY'
import sys, time
from PIL import Image
with open(sys.argv[1], 'rb') as f:
    data = f.read()
picture = Image.frombuffer('RGBA', (4000, 3000), data, 'raw', 'BGRA', 0, 1)
picture.load()
filters = [('Point', Image.NEAREST), ('Triangle', Image.BILINEAR), ('Catrom', Image.BICUBIC),
           ('Lanczos', Image.LANCZOS)]
for name, kind in filters:
    best = None
    for _ in range(5):
        start = time.perf_counter()
        picture.resize((1920, 1080), kind)
        ms = (time.perf_counter() - start) * 1000
        best = ms if best is None or ms < best else best
    print('pillow:%s=%.1f' % (name, best))
PY
)
      for arg in $pillow; do peer_args+=("$arg"); done
      echo "Pillow $(/usr/bin/python3 -c 'import PIL; print(PIL.__version__)') Image.resize((1920, 1080)) in Python:" $pillow
    else
      echo "(Pillow is not installed: python3-pil gives the comparison)"
    fi
    if command -v vips >/dev/null; then
      # Four bands in B, G, R, A order: the order costs the resize nothing.
      vips rawload "$work/picture.bgra" "$work/picture.v" 4000 3000 4
      read_only=$(best_ms vips avg "$work/picture.v")
      for pair in Point:nearest Triangle:linear Catrom:cubic Lanczos:lanczos3; do
        filter=${pair%%:*} kernel=${pair#*:}
        ms=$(less_ms "$(best_ms vips resize "$work/picture.v" "$work/resized.v" 0.48 --vscale 0.36 \
          --kernel "$kernel")" "$read_only")
        peer_args+=("vips:$filter=$ms")
        echo "vips resize --kernel $kernel to 1920x1080: $ms ms ($(nproc) threads)"
      done
    else
      echo "(vips is not installed: libvips-tools gives the comparison)"
    fi
  fi
  "$LM_WINE64" "$exe" "${peer_args[@]}"
done
