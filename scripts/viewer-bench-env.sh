#!/usr/bin/env bash
# Sourced by the viewer benchmarks (lm64 only: lm32 runs under emulation on
# machines without 32-bit support, which would time the emulator): set-up,
# the lm64 build with viewer_bench in $bench, Wine's environment, a scratch
# folder $work removed at the end, and windows_path.
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
RUNS=${RUNS:-5}

bash "$LM_ROOT/scripts/setup.sh"
LM_TARGETS=x86_64 bash "$LM_ROOT/scripts/build.sh" >/dev/null
cmake --build "$LM_BUILD/lm64" --target viewer_bench -- --no-print-directory >/dev/null
bench="$LM_BUILD/lm64/bench/viewer_bench.exe"

source "$LM_ROOT/scripts/wine-env.sh"
work=$(mktemp -d)
trap 'lm_wine_stop; rm -rf "$work"' EXIT
windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
