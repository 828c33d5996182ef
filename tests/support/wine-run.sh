#!/bin/sh
# Runs a Windows program under the given Wine loader with its output going
# through a file. Programs that Wine starts on the side (the desktop window,
# the menu builder) inherit the handles and outlive the test: holding a pipe
# to ctest, they would keep it waiting.
#
# Where Wine's 32-bit half runs under qemu-i386, the emulator itself now and
# then dies ("qemu: uncaught target signal", "stack smashing detected" in
# Wine's Linux side, "wine client error" with exit status 1 when the
# process's link to the wineserver breaks) or stops making progress, in tests
# that pass natively and on the next run. A test program that ends that way,
# with no test failed, runs again for the tests of its own filter (its
# --gtest_filter or GTEST_FILTER) not passed yet, at most twice more; a
# watchdog ends a run that prints nothing for
# LM_EMULATED_SILENCE seconds. A run that has a share of its program's tests
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) goes on with the rest of its share
# by name, from the list the test program prints (tests/support/test_main.cpp):
# gtest would share a narrowed filter out anew.
#
# With LM_TEST_LOG set, the output of every run is also kept in that file,
# for the run's summary of passed, skipped and failed tests.
#
# A run given a Wine session of its own (LM_WINE_SESSION: the prefix to
# make for it; LM_WINE_SESSION_BUILD: the build folder, its drive T:) runs
# all of this inside one (tests/support/wine-session.sh).
if [ -n "${LM_WINE_SESSION:-}" ]; then
  session=$LM_WINE_SESSION
  unset LM_WINE_SESSION
  exec bash "$(dirname "$0")/wine-session.sh" "$session" "${LM_WINE_SESSION_BUILD:-}" sh "$0" "$@"
fi

loader=$1
shift
log=$(mktemp)
passed_file=$(mktemp)
trap 'rm -f "$log" "$passed_file"' EXIT
if [ -n "${LM_TEST_LOG:-}" ]; then
  mkdir -p "$(dirname "$LM_TEST_LOG")"
  : >"$LM_TEST_LOG"
fi

emulated=0
case $loader in
  */wine64) ;;
  *) grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386 && emulated=1 ;;
esac
# The harness's own test says which half it stands in for.
emulated=${LM_WINE_RUN_EMULATED:-$emulated}

# The run's own filter, from its --gtest_filter argument or else from
# GTEST_FILTER; the argument is taken out here and given again on each run,
# so that a re-run can narrow it without widening it.
own_filter=${GTEST_FILTER:-}
own_filter_given=0
[ -n "${GTEST_FILTER:-}" ] && own_filter_given=1
for arg in "$@"; do
  shift
  case $arg in
    --gtest_filter=*) own_filter=${arg#--gtest_filter=}; own_filter_given=1 ;;
    *) set -- "$@" "$arg" ;;
  esac
done
first_arg=""
[ $own_filter_given = 1 ] && first_arg="--gtest_filter=$own_filter"

# The run's own filter less the tests already passed: gtest's filter is its
# positive patterns, then after the first '-' the negative ones.
narrowed_filter() {
  case $own_filter in
    *-*) printf '%s:%s' "$own_filter" "$passed" ;;
    "") printf -- '-%s' "$passed" ;;
    *) printf '%s-%s' "$own_filter" "$passed" ;;
  esac
}
silence=${LM_EMULATED_SILENCE:-900}
poll=${LM_WINE_RUN_POLL:-5}

# One run of the program with the given arguments; sets rc and hung.
run_once() {
  hung=0
  if [ $emulated = 0 ]; then
    "$loader" "$@" >"$log" 2>&1 </dev/null
    rc=$?
    return
  fi
  "$loader" "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  last=-1
  quiet=0
  quiet_since=$(date +%s)
  while kill -0 $pid 2>/dev/null; do
    sleep "$poll"
    size=$(wc -c <"$log")
    if [ "$size" != "$last" ]; then
      last=$size
      quiet=0
      quiet_since=$(date +%s)
    else
      quiet=$(($(date +%s) - quiet_since))
    fi
    if [ $quiet -ge "$silence" ]; then
      kill -KILL $pid 2>/dev/null
      hung=1
      break
    fi
  done
  wait $pid
  rc=$?
}

# Shows the last run's output and keeps it for the summary.
show_log() {
  cat "$log"
  [ -z "${LM_TEST_LOG:-}" ] || cat "$log" >>"$LM_TEST_LOG"
}

# True when the run died in the emulator rather than failing a test.
emulator_fault() {
  [ $rc != 0 ] || return 1
  # A failed expectation or a fault in the Windows code is the program's own.
  grep -qE '^\[  FAILED  \]|: Failure$|Unhandled page fault' "$log" && return 1
  [ $hung = 1 ] && return 0
  grep -qE 'qemu: uncaught target signal|stack smashing detected|wine client error:' "$log"
}

# The tests of the run's share not passed yet; a filter that matches none
# where none is left.
share_left() {
  left=$(printf '%s\n' "$share" | tr : '\n' | sed '/^$/d' | grep -vxF -f "$passed_file")
  if [ -n "$left" ]; then printf '%s' "$left" | paste -sd: -; else printf -- '-*'; fi
}

run_once "$@" ${first_arg:+"$first_arg"}
show_log
attempt=1
passed=""
share_known=0
share=""
while [ $emulated = 1 ] && [ $attempt -le 2 ] && emulator_fault; do
  # A gtest program goes on with the tests of its own filter that it had
  # not passed; one that is no gtest program runs whole again.
  done_now=$(sed -n 's/^\[       OK \] \([^ ]*\) .*/\1/p' "$log" | paste -sd: -)
  [ -n "$done_now" ] && passed=$(printf '%s:%s' "$passed" "$done_now" | tr : '\n' | sed '/^$/d' | sort -u | paste -sd: -)
  printf '%s\n' "$passed" | tr : '\n' | sed '/^$/d' >"$passed_file"
  if [ $share_known = 0 ] && grep -q '^\[ PART     \]' "$log"; then
    share=$(sed -n 's/^\[ PART     \] *//p' "$log" | head -n 1 | tr -d '\r')
    share_known=1
    # From now on the runs name their tests: the share is not shared out again.
    unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
  fi
  filter=$first_arg
  [ -n "$passed" ] && filter="--gtest_filter=$(narrowed_filter)"
  [ $share_known = 1 ] && filter="--gtest_filter=$(share_left)"
  if [ $hung = 1 ]; then why="printed nothing for $silence s"; else why="crashed"; fi
  note="[harness] Wine's emulated 32-bit half $why; running the tests not passed yet again (run $((attempt + 1)))"
  echo "$note"
  [ -z "${LM_TEST_LOG:-}" ] || echo "$note" >>"$LM_TEST_LOG"
  if [ $share_known = 1 ] || grep -q '^\[==========\] Running' "$log"; then
    run_once "$@" ${filter:+"$filter"}
  else
    run_once "$@" ${first_arg:+"$first_arg"}
  fi
  show_log
  attempt=$((attempt + 1))
done
exit $rc
