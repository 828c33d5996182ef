#!/usr/bin/env bash
# Script compiler benchmark: builds lm64's script_compiler_bench and runs it
# under Wine on a generated 100,000-line script. It prints the compile's lines
# per second and its time beside reading the same file with FileHandle alone.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" script_compiler_bench
lm_wine_start "$LM_BUILD/wineprefix-bench"

"$LM_WINE64" "$bench" "Z:$work" | tr -d '\r'
