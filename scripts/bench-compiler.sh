#!/usr/bin/env bash
# Script compiler benchmark: builds lm64's script_compiler_bench and runs it
# under Wine on a generated 100,000-line script. It prints the compile's lines
# per second and its time beside reading the same file with FileHandle alone.
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}

LM_TARGETS=x86_64 bash "$LM_ROOT/scripts/build.sh" >/dev/null
bench="$LM_BUILD/lm64/bench/script_compiler_bench.exe"

source "$LM_ROOT/scripts/wine-env.sh"
work=$(mktemp -d)
cleanup() { lm_wine_stop; rm -rf "$work"; }
trap cleanup EXIT
lm_wine_start "$LM_BUILD/wineprefix-bench"

"$LM_WINE64" "$bench" "Z:$work" | tr -d '\r'
