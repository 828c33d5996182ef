#!/bin/sh
# Runs a Windows test program under the given Wine loader with its output going
# through a file. Programs that Wine starts on the side (the desktop window,
# the menu builder) inherit the handles and outlive the test: holding a pipe
# to ctest, they would keep it waiting.
#
# With LM_TEST_LOG set, that file is the log the run's summary reads
# (tests/support/test-summary.py), written as the program prints: a run that
# ctest kills at its time limit leaves there the test it was in.
#
# A run counts only when gtest reached its own end: gtest removes its
# premature-exit file (TEST_PREMATURE_EXIT_FILE) when it is done, and prints
# its end line. A program that ends before that, whatever its exit code,
# fails the run, and a "[harness]" line in its output names the test it was
# in; so does one that reached its end and then died (a crash names the line
# it came after), with its tests' results. A run with a failed test fails
# whatever the exit code (a static destructor may end the process with 0).
# An interrupted run (SIGTERM, SIGINT, SIGHUP) says where it was too.
#
# Where Wine's 32-bit half runs under qemu-i386, the emulator itself now and
# then dies ("qemu: uncaught target signal", "stack smashing detected" in
# Wine's Linux side, "wine client error" with exit status 1 when the
# process's link to the wineserver breaks) or stops making progress, in tests
# that pass natively and on the next run. A test program that ends that way,
# with no test failed, runs again for the tests of its own filter (its
# --gtest_filter or GTEST_FILTER) not passed yet, at most twice more, but
# only while some are left: where the emulator's own fault line comes after
# gtest's end with every test passed, the run is not started again and not
# failed; a "[harness]" line names the emulator's death. A SIGKILL there
# (the wineserver ending a process that would not end) or any other death
# fails the run as natively. A watchdog ends a run that prints nothing for
# LM_EMULATED_SILENCE seconds. A run that has a share of its program's tests
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) goes on with the rest of its share
# by name, from the list the test program prints (tests/support/test_main.cpp):
# gtest would share a narrowed filter out anew.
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
# The run's own files lie beside its log, which the test command clears
# before each run, so that even a run killed outright leaves nothing in /tmp.
if [ -n "${LM_TEST_LOG:-}" ]; then
  out=$LM_TEST_LOG
  work=$LM_TEST_LOG.run
  mkdir -p "$(dirname "$out")"
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  out=$work/output
fi
: >"$out"
run_out=$work/run
passed_file=$work/passed
exit_file=$work/premature-exit
pid=""
trap 'rm -rf "$work"' EXIT

emulated=0
case $loader in
  */wine64) ;;
  *) grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386 && emulated=1 ;;
esac
# The harness's own test says which half it stands in for.
emulated=${LM_WINE_RUN_EMULATED:-$emulated}

# A line of the harness's own, in the log and in ctest's output, on a line
# of its own: a program that ends mid-line (Wine's "wine client error:" as
# it dies) leaves no newline.
note() {
  line_start=""
  [ -z "$(tail -c 1 "$out")" ] || line_start='\n'
  printf "$line_start"'[harness] %s\n' "$*" >>"$out"
  printf "$line_start"'[harness] %s\n' "$*"
}

# gtest's line for a test's result, found also after output of the test's
# own that ended without a newline: "[       OK ] A.one (0 ms)".
result_line='\[\(       OK \|  FAILED  \|  SKIPPED \)\] [^ ,]*.*([0-9]* ms)$'
failed_line='\[  FAILED  \] [^ ,]*.*([0-9]* ms)$'

# The test the last run was in when its output ends: its last start with no
# result after it.
current_test() {
  tr -d '\r' <"$run_out" | sed -n -e "/$result_line/{s/.*/-/p;d;}" \
    -e 's/^.*\[ RUN      \] \([^ ]*\)$/\1/p' | tail -n 1 | sed '/^-$/d'
}

# "in <test>" or "outside any test", for the harness's lines.
where() {
  in_test=$(current_test)
  if [ -n "$in_test" ]; then echo "in $in_test"; else echo "outside any test"; fi
}

# An interruption ends the program and says where it was; the session that
# runs this ends whatever the program started.
interrupted() {
  trap '' PIPE
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  [ -z "$pid" ] || tail -c +$((start + 1)) "$out" >"$run_out"
  note "interrupted by $1 $(where)"
  exit "$2"
}
trap 'interrupted SIGTERM 143' TERM
trap 'interrupted SIGINT 130' INT
trap 'interrupted SIGHUP 129' HUP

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

# One run of the program with the given arguments, its output appended to
# the log as it comes; sets rc and hung, and leaves the run's own output in
# run_out. gtest removes the premature-exit file at its end; the program
# reads its name as a Windows path.
run_once() {
  hung=0
  start=$(wc -c <"$out")
  : >"$exit_file"
  TEST_PREMATURE_EXIT_FILE="Z:$exit_file" "$loader" "$@" >>"$out" 2>&1 </dev/null &
  pid=$!
  if [ $emulated = 1 ]; then
    last=-1
    quiet=0
    quiet_since=$(date +%s)
    while kill -0 $pid 2>/dev/null; do
      sleep "$poll"
      size=$(wc -c <"$out")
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
  fi
  wait $pid
  rc=$?
  pid=""
  tail -c +$((start + 1)) "$out" >"$run_out"
  cat "$run_out"
}

# True when the last run reached gtest's own end.
reached_end() {
  [ ! -e "$exit_file" ] &&
    tr -d '\r' <"$run_out" | grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test (suites?|cases?) ran\.'
}

# How the last run's process ended, for the harness's lines.
how_it_ended() {
  if [ $hung = 1 ]; then
    echo "stopped after printing nothing for $silence s"
    return
  fi
  crash=$(crash_line)
  [ -z "$crash" ] || printf 'crashed after the line "%s" (%s) and ' "$(line_before_crash)" "$crash"
  if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
    echo "ended by signal $((rc - 128)) (SIG$(kill -l $((rc - 128))))"
  else
    echo "ended with exit code $rc"
  fi
}

# True when the run died in the emulator rather than failing a test.
emulator_fault() {
  [ $rc != 0 ] || return 1
  # A failed expectation or a fault in the Windows code is the program's own.
  tr -d '\r' <"$run_out" | grep -q -e "$failed_line" -e ': Failure.\?$' -e 'Unhandled page fault' && return 1
  [ $hung = 1 ] && return 0
  grep -qE 'qemu: uncaught target signal|stack smashing detected|wine client error:' "$run_out"
}

# The tests the runs passed or skipped so far, one a line.
tests_done() {
  tr -d '\r' <"$out" | sed -n 's/.*\[\(       OK \|  SKIPPED \)\] \([^ ,]*\).*([0-9]* ms)$/\2/p' | sort -u
}

# True while a test of the run is left to run: one of the first run's list
# (its part's line) not passed or skipped yet, or any where no run got as
# far as its list. A run that reached gtest's end ran all it had.
tests_left() {
  reached_end && return 1
  [ -n "$all_known" ] || return 0
  printf '%s\n' "$all_tests" | tr : '\n' | sed '/^$/d' | grep -qvxF -f "$work/done"
}

# The emulator's fault line, where it comes after gtest's end in the last
# run's output.
fault_after_end() {
  tr -d '\r' <"$run_out" | sed -n '/^\[==========\] [0-9]* tests\? from [0-9]* test \(suites\?\|cases\?\) ran\./,$p' |
    grep -m 1 -E 'qemu: uncaught target signal|stack smashing detected'
}

# Wine's line for a crash in the last run, and the line of the program's
# output before it.
crash_line() {
  tr -d '\r' <"$run_out" | grep -m 1 '^wine: Unhandled ' | sed 's/^wine: //; s/, starting debugger\.\.\.$//'
}
line_before_crash() {
  tr -d '\r' <"$run_out" | sed -n '/^wine: Unhandled /q; /^[[:space:]]*$/d; p' | tail -n 1
}

# The tests of the run's share not passed yet; a filter that matches none
# where none is left.
share_left() {
  left=$(printf '%s\n' "$share" | tr : '\n' | sed '/^$/d' | grep -vxF -f "$passed_file")
  if [ -n "$left" ]; then printf '%s' "$left" | paste -sd: -; else printf -- '-*'; fi
}

# The first run's list of its tests, from its part's line ("[ PART     ]
# <index>/<total> <names>"), and the tests done so far.
all_known=""
all_tests=""
note_tests() {
  tests_done >"$work/done"
  if [ -z "$all_known" ] && grep -q '^\[ PART     \]' "$run_out"; then
    all_tests=$(sed -n 's/^\[ PART     \] [0-9]*\/[0-9]* *//p' "$run_out" | head -n 1 | tr -d '\r')
    all_known=1
  fi
}

run_once "$@" ${first_arg:+"$first_arg"}
note_tests
attempt=1
passed=""
share_known=0
share=""
while [ $emulated = 1 ] && [ $attempt -le 2 ] && emulator_fault && tests_left; do
  # A gtest program goes on with the tests of its own filter that it had
  # not passed; one that is no gtest program runs whole again.
  done_now=$(tr -d '\r' <"$run_out" | sed -n 's/.*\[       OK \] \([^ ,]*\).*([0-9]* ms)$/\1/p' | paste -sd: -)
  [ -n "$done_now" ] && passed=$(printf '%s:%s' "$passed" "$done_now" | tr : '\n' | sed '/^$/d' | sort -u | paste -sd: -)
  printf '%s\n' "$passed" | tr : '\n' | sed '/^$/d' >"$passed_file"
  if [ $share_known = 0 ] && [ "${GTEST_TOTAL_SHARDS:-1}" -ge 2 ] && [ -n "$all_known" ]; then
    share=$all_tests
    share_known=1
    # From now on the runs name their tests: the share is not shared out again.
    unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
  fi
  filter=$first_arg
  [ -n "$passed" ] && filter="--gtest_filter=$(narrowed_filter)"
  [ $share_known = 1 ] && filter="--gtest_filter=$(share_left)"
  if [ $hung = 1 ]; then why="printed nothing for $silence s"; else why="crashed"; fi
  note "Wine's emulated 32-bit half $why; running the tests not passed yet again (run $((attempt + 1)))"
  if [ $share_known = 1 ] || grep -q '^\[==========\] Running' "$run_out"; then
    run_once "$@" ${filter:+"$filter"}
  else
    run_once "$@" ${first_arg:+"$first_arg"}
  fi
  note_tests
  attempt=$((attempt + 1))
done

failed_tests=$(tr -d '\r' <"$out" | sed -n 's/.*\[  FAILED  \] \([^ ,]*\).*([0-9]* ms)$/\1/p' | sort -u | paste -sd' ' -)
# A thread of the program's own still alive at its end, as the test entry
# names it (tests/support/test_main.cpp): the emulated half dies of one.
threads_left=$(tr -d '\r' <"$run_out" | sed -n "s/^\[ THREADS  \] still alive at the program's end: //p" | head -n 1)
after_end_fault=""
# Not where Wine named a crash of the program's own first, nor where the
# program left a thread of its own.
if [ $emulated = 1 ] && [ "$rc" != 0 ] && [ "$rc" != 137 ] && [ $hung = 0 ] && [ -z "$failed_tests" ] &&
   reached_end && [ -z "$(crash_line)" ] && [ -z "$threads_left" ]; then
  after_end_fault=$(fault_after_end)
fi
if ! reached_end; then
  if tests_left; then left=": the tests after it did not run"; else left=", though every test had run"; fi
  note "$(how_it_ended) $(where), before gtest's end$left"
  [ "$rc" != 0 ] || rc=1
elif [ -n "$after_end_fault" ]; then
  note "Wine's emulated 32-bit half died after gtest's end, every test passed or skipped: $after_end_fault"
  rc=0
elif [ -n "$failed_tests" ] && [ "$rc" = 0 ]; then
  note "gtest reached its end, then the program ended with exit code 0 though $failed_tests failed"
  rc=1
elif [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ] || { [ "$rc" != 0 ] && [ -z "$failed_tests" ]; }; then
  note "gtest reached its end, then the program $(how_it_ended)${threads_left:+, with a thread of its own still alive ($threads_left)}"
fi
exit $rc
