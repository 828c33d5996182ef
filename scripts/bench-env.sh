#!/usr/bin/env bash
# Sourced by the benchmarks with the name of their bench program, e.g.
#   source scripts/bench-env.sh viewer_bench
# Benchmarks run lm64 only: lm32 runs under emulation on machines without
# 32-bit support, which would time the emulator. Gives the set-up, the lm64
# build with the bench program in $bench, Wine's environment (started by the
# caller, with the screen it needs), a scratch folder $work removed at the
# end, and windows_path.
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
RUNS=${RUNS:-5}

bash "$LM_ROOT/scripts/setup.sh"
LM_TARGETS=x86_64 bash "$LM_ROOT/scripts/build.sh" >/dev/null
cmake --build "$LM_BUILD/lm64" --target "$1" -- --no-print-directory >/dev/null
bench="$LM_BUILD/lm64/bench/$1.exe"

source "$LM_ROOT/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'lm_wine_stop; rm -rf "$work"' EXIT
windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
