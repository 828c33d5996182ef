#!/usr/bin/env bash
# Set-up, both builds, then lm64.exe under Wine (on an Xvfb display when none is set).
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}

bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

source "$LM_ROOT/scripts/wine-env.sh"
trap lm_wine_stop EXIT
lm_wine_start "$LM_BUILD/wineprefix-run"
if [ -n "$LM_XVFB_PID" ]; then echo "[run] no display set: running on Xvfb $DISPLAY" >&2; fi
"$LM_WINE64" "$LM_BUILD/lm64/lm64.exe" "$@"
