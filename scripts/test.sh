#!/usr/bin/env bash
# The whole test suite: set-up, both builds, then one ctest run over the tests
# of lm32 and lm64 under Wine, each test program (or part of one) in a Wine
# session of its own: a fresh prefix with one persistent wineserver and an
# Xvfb display for the tests that open windows (tests/support/wine-session.sh);
# at the end, the count of passed, skipped and failed tests of every test
# program.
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

source "$LM_ROOT/tests/support/run-leftovers.sh"

finish() {
  local rc=$?
  set +e
  lm_wine_stop
  lm_end_test_sessions "$LM_BUILD"
  lm_unmount_test_disks "$LM_BUILD"
  exit $rc
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
# What an earlier run that was killed outright left.
lm_end_test_sessions "$LM_BUILD"
lm_unmount_test_disks "$LM_BUILD"

# The command's own session makes the template the tests' sessions are
# linked from, once, and checks Wine's code page before any test runs.
lm_wine_start "$LM_BUILD/wineprefix-test" linked
lm_test_drives "$LM_BUILD"

# Every test program's output is kept in test-logs for the summary.
logs=()
for target in ${LM_TARGETS:-i686 x86_64}; do
  case $target in i686) dir="$LM_BUILD/lm32/test-logs";; x86_64) dir="$LM_BUILD/lm64/test-logs";; esac
  rm -rf "$dir"
  logs+=("$dir")
done

cd "$suite"
rc=0
# Every test ctest knows, for the summary's check that the parts of a program
# together ran each of its tests.
ctest -N >"$suite/entries.txt"
# A -R or -L that selects nothing is a mistake, not a green run.
ctest -j "$JOBS" --output-on-failure --timeout 300 --no-tests=error -O "$suite/ctest-output.txt" "$@" || rc=$?
# Passed, skipped and failed tests per test program, why each skip was, and
# every test that failed; a filter that selects no test, parts of a program
# that together missed some of its tests, and any run the summary names as
# failed (ctest passes one whose program ended with exit code 0 after a
# failed test) fail the run here.
mapfile -t summary_logs < <(find "${logs[@]}" -name '*.log' 2>/dev/null | sort)
python3 "$LM_ROOT/tests/support/test-summary.py" --ctest-output "$suite/ctest-output.txt" \
  --entries "$suite/entries.txt" --filter "${GTEST_FILTER:-}" "${summary_logs[@]}" || { [ $rc != 0 ] || rc=1; }
exit $rc
