#!/usr/bin/env bash
# Text readers and script tools benchmark: builds lm64's text_tools_bench and
# runs it under Wine. For each reader it prints the time on generated inputs
# of 10,000, 40,000 and 160,000 lines (or cells of one line) and the ratio of
# the largest to the smallest; then a 100,000-line scene through the converter
# and the message analyser beside the compiler's lines per second.
# An argument stops the sizes at that one (e.g. 40000).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" text_tools_bench
lm_wine_start "$LM_BUILD/wineprefix-bench"

"$LM_WINE64" "$bench" "Z:$work" "$@" | tr -d '\r'
