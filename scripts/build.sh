#!/usr/bin/env bash
# Configures and builds lm32 and lm64 (and their tests) in build/lm32 and build/lm64.
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_DEPS_CACHE=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
JOBS=${JOBS:-$(nproc)}

for target in ${LM_TARGETS:-i686 x86_64}; do
  case $target in i686) name=lm32;; x86_64) name=lm64;; esac
  dir="$LM_BUILD/$name"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$LM_ROOT" -B "$dir" -G "Unix Makefiles" \
      -DCMAKE_TOOLCHAIN_FILE="$LM_ROOT/cmake/mingw-$target.cmake" \
      -DLM_DEPS_PREFIX="$LM_DEPS_CACHE/$target" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  echo "[build] $name" >&2
  cmake --build "$dir" -j "$JOBS" -- --no-print-directory
done
