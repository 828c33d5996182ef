#!/usr/bin/env bash
# Builds the surface benchmark and runs it under Wine; prints the timings.
# lm64 by default; LM_TARGETS="i686 x86_64" runs both builds (lm32 is slow
# where Wine's 32-bit half is emulated).
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
export LM_TARGETS=${LM_TARGETS:-x86_64}

bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

source "$LM_ROOT/scripts/wine-env.sh"
trap lm_wine_stop EXIT
lm_wine_start "$LM_BUILD/wineprefix-bench"
for target in $LM_TARGETS; do
  case $target in i686) name=lm32;; x86_64) name=lm64;; esac
  cmake --build "$LM_BUILD/$name" --target bench_surface -- --no-print-directory >/dev/null
  "$LM_WINE64" "$LM_BUILD/$name/bench/bench_surface.exe"
done
