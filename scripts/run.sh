#!/usr/bin/env bash
# Set-up, both builds, then lm64.exe under Wine (on an Xvfb display when none is set).
# Without arguments it opens the sample picture the build drew; arguments go to
# the program as they are (a picture to open, a switch).
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}

bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

source "$LM_ROOT/scripts/wine-env.sh"
trap lm_wine_stop EXIT
lm_wine_start "$LM_BUILD/wineprefix-run"
if [ -n "$LM_XVFB_PID" ]; then echo "[run] no display set: running on Xvfb $DISPLAY" >&2; fi
# Wine's drive Z: is the root of the Linux file system. An absolute Linux path
# of a file that exists is handed over in that form: the program would read a
# leading slash as a switch.
windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
if [ $# -eq 0 ]; then
  set -- "$(windows_path "$LM_BUILD/lm64/sample/sample.png")"
else
  args=()
  for arg in "$@"; do
    if [[ $arg == /* && -e $arg ]]; then args+=("$(windows_path "$arg")"); else args+=("$arg"); fi
  done
  set -- "${args[@]}"
fi
"$LM_WINE64" "$LM_BUILD/lm64/lm64.exe" "$@"
