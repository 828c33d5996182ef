#!/usr/bin/env bash
# The whole test suite: set-up, both builds, then one ctest run over the tests
# of lm32 and lm64 under Wine, in a fresh Wine prefix with one persistent
# wineserver and an Xvfb display for the tests that open windows.
set -euo pipefail
LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_BUILD=${LM_BUILD:-$LM_ROOT/build}
JOBS=${JOBS:-$(nproc)}

bash "$LM_ROOT/scripts/setup.sh"
bash "$LM_ROOT/scripts/build.sh"

# One ctest run over both builds.
suite="$LM_BUILD/suite"
mkdir -p "$suite"
{
  for target in ${LM_TARGETS:-i686 x86_64}; do
    case $target in i686) echo "subdirs(\"$LM_BUILD/lm32\")";; x86_64) echo "subdirs(\"$LM_BUILD/lm64\")";; esac
  done
} >"$suite/CTestTestfile.cmake"

source "$LM_ROOT/scripts/wine-env.sh"
# The tests always get a display of their own, never the user's desktop.
LM_FORCE_XVFB=1
trap lm_wine_stop EXIT
lm_wine_start "$LM_BUILD/wineprefix-test" fresh

cd "$suite"
ctest -j "$JOBS" --output-on-failure --timeout 300 "$@"
