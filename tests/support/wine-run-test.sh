#!/bin/sh
# The test harness's own test: the runner (wine-run.sh), its Wine sessions
# (wine-session.sh), the run's summary (test-summary.py), what an interrupted
# or killed run leaves (run-leftovers.sh), the Wine template
# (scripts/wine-env.sh) and the test command itself (scripts/test.sh, with
# stand-ins for the set-up, the build and Wine, and a real ctest).
# A stand-in loader plays a gtest program of five tests (with gtest's
# premature-exit file and end line) that dies like the emulator once: after
# its first test, before its first test, or before gtest started; or that
# ends the program in a test, hangs in one, fails one and ends with exit code
# 0, prints gtest's end line itself, or dies after its end, with the
# emulator's fault line or without. Sessions are real ones. The probe program
# (tests/helpers/harness_probe.cpp) is a real test program: its rows run it
# under the given Wine loader. For lm32, only the row whose outcome the half
# can change runs (a crash after gtest's end, which reads the 32-bit half's
# registry view; a raised exception, as a null write may kill the emulator
# rather than reach Wine): each start is slow where the half is emulated. A
# build that has no probe says so.
#   wine-run-test.sh <wine loader> <probe.exe> [--only-crash-after-end] | --without-probe
set -u
support=$(cd "$(dirname "$0")" && pwd)
harness=$support/wine-run.sh
summary=$support/test-summary.py
root=$(cd "$support/../.." && pwd)

# Ends what the rows of the test that ran as process <pid> started, then
# removes its folder: run once that process is gone, by a watcher outside
# it (below).
if [ "${1:-}" = --clean-after ]; then
  tail --pid="$2" -f /dev/null
  exec bash -c '. "$1/scripts/wine-env.sh"
    for prefix in $(find "$2" "/dev/shm/lm-session-$3" -maxdepth 6 -name system.reg 2>/dev/null); do
      (WINEPREFIX=${prefix%/system.reg}; lm_wine_end_server)
    done
    lm_end_prefix_processes "$2" "/dev/shm/lm-session-$3"
    rm -rf "$2" "/dev/shm/lm-session-$3"' sh "$root" "$3" "$2"
fi

probe_rows=all
if [ "${1:-}" = --without-probe ]; then
  wine_loader=""
  probe=""
elif [ $# = 2 ] || { [ $# = 3 ] && [ "$3" = --only-crash-after-end ]; }; then
  wine_loader=$1
  probe=$2
  [ $# = 2 ] || probe_rows=crash-after-end
else
  echo "FAILED probe rows: no Wine loader and probe program given (a build without one says --without-probe)"
  exit 1
fi
if [ -n "${LM_HARNESS_WORK:-}" ]; then
  # The probe's rows, inside the Wine session of the run that started them.
  work=$LM_HARNESS_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  # ctest ends a test at its time limit by killing it and its processes
  # outright, and a Wine session's server lives on outside them: a watcher
  # of its own, outside them too, ends what the rows left and removes the
  # folder once this script is gone, however it ended.
  (setsid sh "$0" --clean-after $$ "$work" </dev/null >/dev/null 2>&1 &)
  # What the rows make in the temporary folder (the runner's files, the
  # Wine servers' folders) goes with this folder.
  mkdir -p "$work/tmp"
  export TMPDIR="$work/tmp"
fi
trap 'rm -rf "$work"' EXIT
failed=0

fail() {  # row, what went wrong; then the files to show
  row=$1
  echo "FAILED $row: $2"
  shift 2
  for f in "$@"; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  failed=1
}

# Every line given after the file must be in it, as a whole line.
has_lines() {  # file line...
  file=$1
  shift
  for line in "$@"; do
    grep -qxF -- "$line" "$file" || { missing="$line"; return 1; }
  done
}

# Waits (up to the given seconds) for a file to appear, while the process
# that is to make it (where given) lives.
wait_for_file() {  # file seconds [pid]
  i=0
  while [ ! -e "$1" ] && [ $i -lt $(($2 * 10)) ] && { [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null; }; do
    sleep 0.1
    i=$((i + 1))
  done
  [ -e "$1" ]
}

# Waits (up to the given seconds) for a process to end.
wait_for_end() {  # pid seconds
  i=0
  while kill -0 "$1" 2>/dev/null && [ $i -lt $(($2 * 10)) ]; do sleep 0.1; i=$((i + 1)); done
  ! kill -0 "$1" 2>/dev/null
}

# True while a process lives (a zombie whose parent is gone is no more).
alive() {  # pid
  [ -n "$1" ] && [ -e "/proc/$1" ] && ! grep -qs '^[0-9]* (.*) Z ' "/proc/$1/stat"
}

# True when any of the given paths exists.
left() {
  for path in "$@"; do [ -e "$path" ] && return 0; done
  return 1
}

# Ends the wineserver of a prefix a failed row left.
end_server() {  # prefix
  WINEPREFIX=$1 bash -c '. "$1/scripts/wine-env.sh"; lm_wine_end_server' sh "$root"
}

# Kills a process and all its descendants outright, as ctest does at a
# test's time limit.
kill_tree() {  # pid
  kill -STOP "$1" 2>/dev/null
  for child in $(ps -o pid= --ppid "$1"); do kill_tree "$child"; done
  kill -KILL "$1" 2>/dev/null
}

# The summary of the given logs, with ctest's output and list of tests where
# given; sets summary_rc. name | summary's arguments...
summarize() {
  name=$1
  shift
  python3 "$summary" "$@" >"$work/$name.summary" 2>&1
  summary_rc=$?
}

# A real test program through the runner under Wine (the probe, with the
# suite's own main), all its rows in one Wine session: this script again,
# with LM_PROBE_ROWS set, inside it. A run ends in seconds, however the
# program ends (a crash too: Wine's debugger never waits); one still running
# after a minute is stopped and fails its row.
probe_run() {  # name environment...; sets rc
  name=$1
  shift
  mkdir -p "$work/logs"
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "$@" LM_TEST_LOG="$work/logs/$name.log" \
    sh "$harness" "$wine_loader" "$probe" --gtest_color=no >"$work/$name.out" 2>&1 &
  run=$!
  stuck=0
  wait_for_end $run 60 || { stuck=1; kill_tree $run; }
  wait $run
  rc=$?
}
probe_row() {  # name expected-exit(0 or nonzero) summary-line-patterns...
  name=$1
  want=$2
  shift 2
  summarize "$name" "$work/logs/$name.log"
  if [ $stuck = 1 ]; then
    fail "$name" "still running after 60 s" "$work/logs/$name.log"
    return
  fi
  if { [ "$want" = 0 ] && [ $rc != 0 ]; } || { [ "$want" != 0 ] && [ $rc = 0 ]; }; then
    fail "$name" "exit $rc, expected $([ "$want" = 0 ] && echo 0 || echo 'not 0')" "$work/$name.out"
    return
  fi
  for pattern in "$@"; do
    if ! grep -qE -- "$pattern" "$work/$name.summary"; then
      fail "$name" "the summary has no line like '$pattern'" "$work/$name.summary" "$work/$name.out"
      return
    fi
  done
  echo "ok $name: exit $rc"
}
# A crash after gtest's end is named at once, with the line it came after.
crash_after_end_row() {  # fault or raise (the probe's LM_PROBE_AT_END)
  probe_run probe-crashes-after-the-end LM_PROBE_AT_END=$1
  probe_row probe-crashes-after-the-end 1 \
    "^\\[summary\\] run failed: probe-crashes-after-the-end: all 3 passed, then crashed after the line \"a static destructor: $1\" \\(Unhandled "
}
# A thread of the program's own left alive at its end is named by the test
# entry, and the run is red. Natively alone: the emulated half dies of such a
# thread at any point, its start too (the stand-in's row above shows the
# runner's part there).
thread_left_row() {
  probe_run probe-leaves-a-thread LM_PROBE=thread
  probe_row probe-leaves-a-thread 1 \
    '^\[summary\] run failed: probe-leaves-a-thread: all 3 passed, then ended .*, with a thread of its own still alive \(thread [0-9]+ from lm_harness_probe\.exe\+0x[0-9a-f]+\)$'
}
if [ "${LM_PROBE_ROWS:-}" = crash-after-end ]; then
  crash_after_end_row raise
  echo "probe rows done"
  exit $failed
fi
if [ "${LM_PROBE_ROWS:-}" = all ]; then
  probe_run probe-passes LM_PROBE=pass
  probe_row probe-passes 0 '^\[summary\] probe-passes +3 +0 +0 +0 +0 +1$'
  probe_run probe-ends-in-a-test LM_PROBE=exit
  probe_row probe-ends-in-a-test 1 '^\[summary\] unfinished in probe-ends-in-a-test: Probe\.Act$' \
    '^\[summary\] not run in probe-ends-in-a-test: Probe\.After$' \
    "^\\[summary\\] run failed: probe-ends-in-a-test: ended with exit code 0 in Probe\\.Act, before gtest's end"
  probe_run probe-aborts LM_PROBE=abort
  probe_row probe-aborts 1 '^\[summary\] not run in probe-aborts: Probe\.After$' \
    "^\\[summary\\] run failed: probe-aborts: ended with exit code [0-9]+ in Probe\\.Act, before gtest's end"
  probe_run probe-faults LM_PROBE=fault
  probe_row probe-faults 1 '^\[summary\] (failed|unfinished) in probe-faults: Probe\.Act$'
  probe_run probe-fails-then-exit-code-0 LM_PROBE=fail LM_PROBE_AT_END=exit
  probe_row probe-fails-then-exit-code-0 1 \
    '^\[summary\] run failed: probe-fails-then-exit-code-0: 2 passed, 1 failed, then ended with exit code 0 though Probe\.Act failed$'
  crash_after_end_row fault
  thread_left_row
  probe_run probe-selects-none LM_PROBE=pass GTEST_FILTER='NoSuchSuite.*'
  probe_row probe-selects-none 0 '^\[summary\] probe-selects-none +0 +0 +0 +0 +0 +1$'
  if python3 "$summary" --filter 'NoSuchSuite.*' "$work/logs/probe-selects-none.log" >/dev/null; then
    fail probe-selects-none "the summary passed a filter that selects no test" "$work/probe-selects-none.summary"
  fi
  # Killed outright in the test it hangs in, as ctest does at its time limit.
  mkdir -p "$work/logs"
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX LM_PROBE=hang LM_TEST_LOG="$work/logs/probe-hangs.log" \
    sh "$harness" "$wine_loader" "$probe" --gtest_color=no >"$work/probe-hangs.out" 2>&1 &
  hangs=$!
  i=0
  while ! grep -q '^\[ RUN      \] Probe\.Act' "$work/logs/probe-hangs.log" 2>/dev/null && [ $i -lt 1200 ] &&
        kill -0 $hangs 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
  kill_tree $hangs
  wait $hangs 2>/dev/null
  printf '\nThe following tests FAILED:\n\t  1 - probe-hangs (Timeout)\n' >"$work/probe-hangs.ctest"
  summarize probe-hangs --ctest-output "$work/probe-hangs.ctest" "$work/logs/probe-hangs.log"
  if has_lines "$work/probe-hangs.summary" "[summary] unfinished in probe-hangs: Probe.Act" \
      "[summary] run failed: probe-hangs (Timeout): stopped at ctest's time limit in Probe.Act: its output ends there"; then
    echo "ok probe-hangs: Probe.Act named"
  else
    fail probe-hangs "the summary lacks '$missing'" "$work/probe-hangs.summary" "$work/logs/probe-hangs.log"
  fi
  echo "probe rows done"
  exit $failed
fi

cat >"$work/loader" <<'LOADER'
#!/bin/sh
set -f
# Args: the program, then gtest's flags. The last --gtest_filter wins over
# GTEST_FILTER, as in gtest. ACT: exit-in-A.two (the program ends there with
# exit code 0), exit-mid-line-in-A.two (so, as Wine's last words are cut
# short), hang-in-A.two, fail-A.two (its result, then exit code 0 at the
# end, as a static destructor's ExitProcess(0) gives), text-in-A.two (with
# no newline before its result), end-line-then-exit (gtest's end line
# printed, its premature-exit file left: no gtest's end), and after gtest's
# end: segv-after-end, qemu-after-end (the emulator's fault line, then
# SIGSEGV), kill-after-end (the same line, then SIGKILL), thread-then-qemu-
# after-end (the test entry's line naming a thread of its own left alive,
# then the emulator's fault line and SIGSEGV, as the emulated half dies of
# such a thread).
shift
echo $$ >"$RECORD.pid"
filter=${GTEST_FILTER:-*}
for arg in "$@"; do
  case $arg in --gtest_filter=*) filter=${arg#--gtest_filter=} ;; esac
done
case $filter in
  *-*) positive=${filter%%-*}; negative=${filter#*-} ;;
  *) positive=$filter; negative="" ;;
esac
[ -n "$positive" ] || positive='*'
matches() {  # name patterns
  name=$1
  old_ifs=$IFS; IFS=:
  for pattern in $2; do
    IFS=$old_ifs
    case $name in $pattern) return 0 ;; esac
  done
  IFS=$old_ifs
  return 1
}
dies_here() {  # place
  [ "${DIES:-}" = "$1" ] && [ ! -e "$RECORD.died" ] || return 1
  : >"$RECORD.died"
}
# gtest's premature-exit file, named as a Windows path on drive Z:.
exit_file=${TEST_PREMATURE_EXIT_FILE#Z:}
if dies_here before-gtest; then
  echo "wine client error:0: write: Bad file descriptor"
  exit 1
fi
echo 0 >"$exit_file"
# gtest's sharding: the tests the filter selects, dealt out in turn.
shards=${GTEST_TOTAL_SHARDS:-1}
index=${GTEST_SHARD_INDEX:-0}
selected=""
runnable=0
for test in A.one A.two B.one B.two C.one; do
  matches "$test" "$positive" || continue
  [ -n "$negative" ] && matches "$test" "$negative" && continue
  [ $((runnable % shards)) = "$index" ] && selected="$selected $test"
  runnable=$((runnable + 1))
done
echo "[==========] Running"
# As the test programs' main prints its part.
echo "[ PART     ] $((index + 1))/$shards $(echo $selected | tr ' ' :)"
if dies_here before-first; then
  echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
  exit 1
fi
count=0
for test in $selected; do
  echo "$test" >>"$RECORD"
  echo "[ RUN      ] $test"
  result="       OK "
  if [ "$test" = A.two ]; then
    case ${ACT:-} in
      exit-in-A.two) exit 0 ;;
      exit-mid-line-in-A.two) printf 'wine client error:190: '; exit 0 ;;
      hang-in-A.two) : >"$RECORD.in"; while :; do sleep 1; done ;;
      fail-A.two) echo "a_test.cpp:9: Failure"; result="  FAILED  " ;;
      text-in-A.two) printf 'drawn' ;;
    esac
  fi
  echo "[$result] $test (0 ms)"
  count=$((count + 1))
  if dies_here after-first; then
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
    exit 1
  fi
done
echo "[==========] $count tests from 3 test suites ran. (0 ms total)"
echo "[  PASSED  ] $count tests."
[ "${ACT:-}" = end-line-then-exit ] && exit 0
rm -f "$exit_file"
case ${ACT:-} in
  segv-after-end) kill -SEGV $$ ;;
  qemu-after-end) echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"; kill -SEGV $$ ;;
  kill-after-end) echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"; kill -KILL $$ ;;
  thread-then-qemu-after-end)
    echo "[ THREADS  ] still alive at the program's end: thread 36 from test_x.exe+0x1234"
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
    kill -SEGV $$ ;;
esac
exit 0
LOADER
chmod +x "$work/loader"

# A stand-in for a test program in a real Wine session: it records the
# session's prefix and what it holds, where the session's wineserver keeps
# its folder, its own process and the runner's; ACT=hang hangs. Its exit
# code is 3.
cat >"$work/session-loader" <<'LOADER'
#!/bin/sh
echo "$WINEPREFIX" >"$RECORD"
[ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && echo "whole" >>"$RECORD"
[ -L "$WINEPREFIX/dosdevices/t:" ] && echo "T:" >>"$RECORD"
# Where Wine keeps the server's socket, besides $TMPDIR: Debian's /run/user
# and Wine's own /tmp/.wine-<uid>.
name=$(printf 'server-%x-%x' $(stat -L -c '%d %i' "$WINEPREFIX"))
printf '/run/user/%s/wine/%s /tmp/.wine-%s/%s\n' "$(id -u)" "$name" "$(id -u)" "$name" >"$RECORD.server"
[ ! -f "$WINEPREFIX/wineserver" ] || echo "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")/$name" >>"$RECORD.server"
echo $$ >"$RECORD.pid"
echo $PPID >"$RECORD.runner"
case ${ACT:-} in hang) : >"$RECORD.in"; while :; do sleep 1; done ;; esac
exit 3
LOADER
chmod +x "$work/session-loader"

# Run as the row below asks (LM_HARNESS_HANG: the stand-in's record): a run
# of this test that hangs in a Wine session, for ctest to kill.
if [ -n "${LM_HARNESS_HANG:-}" ]; then
  env -u GTEST_FILTER RECORD="$LM_HARNESS_HANG" ACT=hang LM_WINE_RUN_EMULATED=0 \
    LM_WINE_SESSION="$work/hangs-in-a-session" sh "$harness" "$work/session-loader" test.exe >/dev/null 2>&1
  exit 1
fi

# The re-run after an emulator death: it runs again only what the first run
# was asked to run, less what passed, whether the filter came as
# GTEST_FILTER or as an argument, wherever the first run died, and for a run
# that has a share of the program's tests.
# name | where the first run dies | its environment | its argument | the tests that must run, in order
check() {
  name=$1
  RECORD="$work/$name.record"
  rm -f "$RECORD" "$RECORD.died"
  set -f
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX RECORD="$RECORD" DIES="$2" $3 \
    LM_WINE_RUN_EMULATED=1 LM_WINE_RUN_POLL=0.2 sh "$harness" "$work/loader" test.exe --gtest_color=no $4 \
    >"$work/$name.out" 2>&1
  rc=$?
  set +f
  got=$(paste -sd' ' "$RECORD" 2>/dev/null)
  if [ "$got" != "$5" ] || [ $rc != 0 ]; then
    fail "$name" "ran '$got' (exit $rc), expected '$5' (exit 0)" "$work/$name.out"
  else
    echo "ok $name: $got"
  fi
}
check no-filter after-first "" "" "A.one A.two B.one B.two C.one"
check env-filter after-first "GTEST_FILTER=A.*" "" "A.one A.two"
check env-filter-with-negative after-first "GTEST_FILTER=*-A.two" "" "A.one B.one B.two C.one"
check argument-filter after-first "" "--gtest_filter=A.*" "A.one A.two"
check argument-beats-env after-first "GTEST_FILTER=B.*" "--gtest_filter=A.*" "A.one A.two"
# Nothing passed yet: the argument is given again as it came.
check argument-filter-dies-before-its-first-test before-first "" "--gtest_filter=A.*" "A.one A.two"
check argument-filter-dies-before-gtest before-gtest "" "--gtest_filter=A.*" "A.one A.two"
# A share goes on with the rest of itself, not with a share of the rest.
check share after-first "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0" "" "A.one B.one C.one"
check share-of-a-filter after-first "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 GTEST_FILTER=*-B.two" "" "A.two C.one"
check share-of-an-argument-dies-before-gtest before-gtest "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1" \
  "--gtest_filter=A.*:B.*" "A.two B.two"

# One run of the stand-in (native unless its environment says otherwise)
# with its log in logs/<name>.log; sets rc.
# name | its environment
run_logged() {
  RECORD="$work/$1.record"
  rm -f "$RECORD"
  mkdir -p "$work/logs"
  set -f
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX RECORD="$RECORD" LM_WINE_RUN_EMULATED=0 \
    LM_WINE_RUN_POLL=0.2 $2 LM_TEST_LOG="$work/logs/$1.log" sh "$harness" "$work/loader" test.exe \
    >"$work/$1.out" 2>&1
  rc=$?
  set +f
}

# A program that ends in a test, with exit code 0, fails its run, which
# names the test it was in and the tests it never reached.
run_logged ends-in-a-test "ACT=exit-in-A.two"
summarize ends-in-a-test "$work/logs/ends-in-a-test.log"
if [ $rc = 0 ]; then
  fail ends-in-a-test "the run passed (exit 0)" "$work/ends-in-a-test.out"
elif ! has_lines "$work/ends-in-a-test.summary" \
    "[summary] unfinished in ends-in-a-test: A.two" \
    "[summary] not run in ends-in-a-test: B.one, B.two, C.one" \
    "[summary] run failed: ends-in-a-test: ended with exit code 0 in A.two, before gtest's end: the tests after it did not run"; then
  fail ends-in-a-test "the summary lacks '$missing'" "$work/ends-in-a-test.summary"
else
  echo "ok ends-in-a-test: exit $rc, A.two named"
fi

# So too where the program's last words end mid-line.
run_logged ends-mid-line "ACT=exit-mid-line-in-A.two"
summarize ends-mid-line "$work/logs/ends-mid-line.log"
if ! has_lines "$work/ends-mid-line.summary" \
    "[summary] run failed: ends-mid-line: ended with exit code 0 in A.two, before gtest's end: the tests after it did not run"; then
  fail ends-mid-line "the summary lacks '$missing'" "$work/ends-mid-line.summary"
else
  echo "ok ends-mid-line: A.two named"
fi

# How a program that ran its tests ends counts: a death after gtest's end
# fails the run, but where the emulator's own fault line shows that the
# emulator died there with every test passed, which natively cannot be.
# Either way the program runs once: nothing is left to run. A failed test
# fails the run whatever the exit code; gtest's end line without its end
# (the premature-exit file left) is no end; a test's text with no newline
# before its result does not hide the result. The summary's line for the
# program (passed, skipped, failed, unfinished, not run, runs), its line on
# the run, and its own exit status (1 for a failed run) show each.
# name | its environment | the run's exit (0, or 1 for any other) | the counts | the run's line ("-": none)
end_row() {
  run_logged "$1" "$2"
  summarize "$1" "$work/logs/$1.log"
  want_summary=$3
  if { [ "$3" = 0 ] && [ $rc != 0 ]; } || { [ "$3" != 0 ] && [ $rc = 0 ]; }; then
    fail "$1" "exit $rc, expected $([ "$3" = 0 ] && echo 0 || echo 'not 0')" "$work/$1.out"
  elif ! has_lines "$work/$1.summary" "$(printf '[summary] %-12s %7d %8d %7d %11d %8d %5d' "$1" $4)"; then
    fail "$1" "the summary lacks '$missing'" "$work/$1.summary" "$work/$1.out"
  elif [ "$5" != - ] && ! has_lines "$work/$1.summary" "$5"; then
    fail "$1" "the summary lacks '$missing'" "$work/$1.summary" "$work/$1.out"
  elif [ "$summary_rc" != "$want_summary" ]; then
    fail "$1" "the summary's exit status is $summary_rc, expected $want_summary" "$work/$1.summary"
  else
    echo "ok $1: exit $rc"
  fi
}
end_row emulator-dies-after-the-end "LM_WINE_RUN_EMULATED=1 ACT=qemu-after-end" 0 "5 0 0 0 0 1" \
  "[summary] the emulator died in emulator-dies-after-the-end after gtest's end, every test passed or skipped (not counted as a failure): qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
end_row native-dies-after-the-end "ACT=qemu-after-end" 1 "5 0 0 0 0 1" \
  "[summary] run failed: native-dies-after-the-end: all 5 passed, then ended by signal 11 (SIGSEGV)"
end_row signal-after-end "ACT=segv-after-end" 1 "5 0 0 0 0 1" \
  "[summary] run failed: signal-after-end: all 5 passed, then ended by signal 11 (SIGSEGV)"
end_row emulated-dies-after-the-end-unnamed "LM_WINE_RUN_EMULATED=1 ACT=segv-after-end" 1 "5 0 0 0 0 1" \
  "[summary] run failed: emulated-dies-after-the-end-unnamed: all 5 passed, then ended by signal 11 (SIGSEGV)"
end_row emulated-killed-after-the-end "LM_WINE_RUN_EMULATED=1 ACT=kill-after-end" 1 "5 0 0 0 0 1" \
  "[summary] run failed: emulated-killed-after-the-end: all 5 passed, then ended by signal 9 (SIGKILL)"
end_row emulated-thread-left-after-the-end "LM_WINE_RUN_EMULATED=1 ACT=thread-then-qemu-after-end" 1 "5 0 0 0 0 1" \
  "[summary] run failed: emulated-thread-left-after-the-end: all 5 passed, then ended by signal 11 (SIGSEGV), with a thread of its own still alive (thread 36 from test_x.exe+0x1234)"
end_row failed-then-exit-code-0 "ACT=fail-A.two" 1 "4 0 1 0 0 1" \
  "[summary] run failed: failed-then-exit-code-0: 4 passed, 1 failed, then ended with exit code 0 though A.two failed"
end_row emulated-failed-then-exit-code-0 "LM_WINE_RUN_EMULATED=1 ACT=fail-A.two" 1 "4 0 1 0 0 1" -
end_row end-line-printed-by-the-program "ACT=end-line-then-exit" 1 "5 0 0 0 0 1" \
  "[summary] run failed: end-line-printed-by-the-program: ended with exit code 0 outside any test, before gtest's end, though every test had run"
end_row text-without-a-newline "ACT=text-in-A.two" 0 "5 0 0 0 0 1" -

# A run that ctest kills outright at its time limit has its output in its
# log up to then: the summary names the test it hung in.
RECORD="$work/hangs.record"
mkdir -p "$work/logs"
env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX RECORD="$RECORD" ACT=hang-in-A.two \
  LM_TEST_LOG="$work/logs/hangs.log" LM_WINE_RUN_EMULATED=0 sh "$harness" "$work/loader" test.exe \
  >"$work/hangs.out" 2>&1 &
hangs=$!
if ! wait_for_file "$RECORD.in" 60 $hangs; then
  fail hangs "the stand-in never reached A.two" "$work/hangs.out"
fi
kill_tree $hangs
wait $hangs 2>/dev/null
printf '\nThe following tests FAILED:\n\t  1 - hangs (Timeout)\n' >"$work/hangs.ctest"
summarize hangs --ctest-output "$work/hangs.ctest" "$work/logs/hangs.log"
if ! has_lines "$work/hangs.summary" \
    "[summary] unfinished in hangs: A.two" \
    "[summary] run failed: hangs (Timeout): stopped at ctest's time limit in A.two: its output ends there"; then
  fail hangs "the summary lacks '$missing'" "$work/hangs.summary"
else
  echo "ok hangs: A.two named"
fi

# A filter that selects no test fails the run, as a -R that selects nothing;
# one that selects some passes.
run_logged filter-selects-none "GTEST_FILTER=NoSuchSuite.*"
summarize filter-selects-none --filter 'NoSuchSuite.*' "$work/logs/filter-selects-none.log"
run_logged filter-selects-some "GTEST_FILTER=B.*"
summarize filter-selects-some --filter 'B.*' "$work/logs/filter-selects-some.log"
if [ $summary_rc != 0 ]; then
  fail filter-selects-some "the summary failed" "$work/filter-selects-some.summary"
elif ! python3 "$summary" --filter 'NoSuchSuite.*' "$work/logs/filter-selects-none.log" >/dev/null; then
  if has_lines "$work/filter-selects-none.summary" \
      "[summary] FAILED: GTEST_FILTER='NoSuchSuite.*' selects no test of the test programs run"; then
    echo "ok filter-selects-none: the run fails"
  else
    fail filter-selects-none "the summary lacks '$missing'" "$work/filter-selects-none.summary"
  fi
else
  fail filter-selects-none "the summary passed" "$work/filter-selects-none.summary"
fi

# The parts of a program together run each of its tests once: four entries
# with a shard total of five leave the tests of a fifth part unrun, and fail.
# Where the user ran only some of the entries, nothing is missing. Parts that
# disagree on the total fail, though here (1 of 2, 2 of 3) they happen to
# run each test once.
parts_row() {  # name shard-total(s, one for all or one a part) entries-run entries-known expected-summary-rc
  rm -rf "$work/parts"
  mkdir -p "$work/parts"
  : >"$work/parts/entries"
  for part in $4; do printf '  Test #%s: x.part%s\n' "$part" "$part" >>"$work/parts/entries"; done
  totals=$2
  for part in $3; do
    total=${totals%% *}
    [ "$totals" = "${totals#* }" ] || totals=${totals#* }
    env -u GTEST_FILTER RECORD="$work/parts/record" GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$((part - 1)) \
      LM_TEST_LOG="$work/parts/x.part$part.log" LM_WINE_RUN_EMULATED=0 sh "$harness" "$work/loader" test.exe \
      >/dev/null 2>&1
  done
  python3 "$summary" --entries "$work/parts/entries" "$work"/parts/*.log >"$work/$1.summary" 2>&1
  summary_rc=$?
  if [ $summary_rc != "$5" ]; then
    fail "$1" "the summary's exit status is $summary_rc, expected $5" "$work/$1.summary"
  else
    echo "ok $1: the summary's exit status is $5"
  fi
}
parts_row parts-cover-the-program 4 "1 2 3 4" "1 2 3 4" 0
parts_row parts-miss-a-share 5 "1 2 3 4" "1 2 3 4" 1
parts_row one-part-chosen 4 "2" "1 2 3 4" 0
if ! grep -qF "x: its 4 entries ran parts 1, 2, 3, 4 of 5: the tests of part 5 ran in no entry" \
    "$work/parts-miss-a-share.summary"; then
  fail parts-miss-a-share "the summary does not name the part" "$work/parts-miss-a-share.summary"
fi
parts_row parts-disagree "2 3" "1 2" "1 2" 1
if ! grep -qF "x: its parts disagree on how many parts there are (2, 3)" "$work/parts-disagree.summary"; then
  fail parts-disagree "the summary does not name the disagreement" "$work/parts-disagree.summary"
fi

# The summary of a log with two runs (the first died inside B.one): a test
# counts once, by its last result, and a failed or unfinished test is named
# with what it printed, so the end of a run's output says what went wrong.
cat >"$work/summary.log" <<'LOG'
[==========] Running 3 tests from 2 test suites.
[ RUN      ] A.one
[       OK ] A.one (1 ms)
[ RUN      ] B.one
[==========] Running 2 tests from 2 test suites.
[ RUN      ] B.one
[       OK ] B.one (2 ms)
[ RUN      ] C.one
C:\t\c_test.cpp:9: Failure
Value of: shown
  Actual: false
[  FAILED  ] C.one (300000 ms)
[ RUN      ] C.two
LOG
python3 "$summary" "$work/summary.log" >"$work/summary.out"
got=$(head -n 7 "$work/summary.out")
expected="[summary] test program  passed  skipped  failed  unfinished  not run  runs
[summary] summary            2        0       1           1        0     2
[summary] failed in summary: C.one
[summary]   C:\\t\\c_test.cpp:9: Failure
[summary]   Value of: shown
[summary]     Actual: false
[summary] unfinished in summary: C.two"
if [ "$got" != "$expected" ]; then
  printf 'FAILED summary: got\n%s\nexpected\n%s\n' "$got" "$expected"
  failed=1
else
  echo "ok summary"
fi

# A stand-in Wine: wineboot makes what a whole prefix holds, or (BOOT) is
# held until released, fails, or leaves no registry; a test command's session
# asks it for its code page.
mkdir -p "$work/fake-wine"
cat >"$work/fake-wine/wine64" <<'WINE'
#!/bin/sh
case $1 in
  --version) echo "wine-stand-in" ;;
  wineboot)
    echo start >>"$TEMPLATE_RECORD"
    echo $$ >"$TEMPLATE_RECORD.pid"
    mkdir -p "$WINEPREFIX/dosdevices" "$WINEPREFIX/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/syswow64"
    ln -s ../drive_c "$WINEPREFIX/dosdevices/c:"
    touch "$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
    case ${BOOT:-} in
      # Wine's wineboot ends on a Ctrl-C as if done.
      held) trap 'exit 0' INT; while [ ! -e "$TEMPLATE_RECORD.release" ]; do sleep 0.1; done ;;
      fails) exit 1 ;;
    esac
    touch "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll"
    mkdir -p "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Program Files (x86)" \
      "$WINEPREFIX/drive_c/windows/command"
    [ "${BOOT:-}" = no-registry ] || for reg in system user userdef; do echo "WINE REGISTRY" >"$WINEPREFIX/$reg.reg"; done
    echo end >>"$TEMPLATE_RECORD"
    ;;
  reg) [ "$2" != query ] || echo "    ACP    REG_SZ    932" ;;
esac
WINE
printf '#!/bin/sh\n' >"$work/fake-wine/wineserver"
chmod +x "$work/fake-wine/wine64" "$work/fake-wine/wineserver"
template_run() {  # name [environment]
  set -f
  env LM_WINE64="$work/fake-wine/wine64" LM_WINESERVER="$work/fake-wine/wineserver" LM_DEPS_CACHE="$work/cache" \
    TEMPLATE_RECORD="$work/template.record" ${2:-} \
    bash -c 'source "$1/scripts/wine-env.sh"; lm_wine_template' sh "$root" >"$work/$1.template" 2>"$work/$1.err" &
  set +f
}
template="$work/cache/wineprefix-wine_stand_in"

# Two runs that find no Wine template at once: one makes it, the other waits
# for it.
template_run first BOOT=held
first=$!
wait_for_file "$work/template.record" 30
template_run second
second=$!
# The second waits for the first, or (wrongly) makes its own.
i=0
while ! grep -q waiting "$work/second.err" && [ "$(grep -c start "$work/template.record")" = 1 ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
: >"$work/template.record.release"
wait $first
wait $second
made=$(paste -sd' ' "$work/template.record")
if [ "$made" != "start end" ] || ! cmp -s "$work/first.template" "$work/second.template" ||
   [ ! -f "$(cat "$work/first.template")/.complete" ]; then
  fail template-made-once "the template was made as '$made' (expected 'start end')" \
    "$work/first.template" "$work/second.template" "$work/second.err"
else
  echo "ok template-made-once: $made"
fi

# A template is whole or absent: one found broken (marked whole by a making
# that was cut short) is made again; a making interrupted as by a Ctrl-C,
# one whose wineboot fails, or one that leaves no registry leaves none, nor
# the folder it was made in, nor its wineboot running.
# name | what the cache holds first | wineboot's way | the template afterwards (whole, none)
template_row() {
  rm -rf "$work/cache" "$work/template.record"*
  case $2 in
    broken) mkdir -p "$template/drive_c"; touch "$template/.complete" ;;
  esac
  if [ "$3" = interrupted ]; then
    # (A command started in the background here ignores SIGINT; a terminal's does not.)
    setsid env --default-signal=INT LM_WINE64="$work/fake-wine/wine64" LM_WINESERVER="$work/fake-wine/wineserver" \
      LM_DEPS_CACHE="$work/cache" TEMPLATE_RECORD="$work/template.record" BOOT=held \
      bash -c 'source "$1/scripts/wine-env.sh"; lm_wine_template' sh "$root" >"$work/$1.template" 2>"$work/$1.err" &
    making=$!
    wait_for_file "$work/template.record.pid" 30 $making
    kill -INT -$making
    wait_for_end $making 10 || kill_tree $making
  else
    template_run "$1" "BOOT=$3"
    making=$!
    wait_for_end $making 30 || kill_tree $making
  fi
  wait $making
  made_rc=$?
  boot=$(cat "$work/template.record.pid" 2>/dev/null)
  if [ "$4" = whole ]; then
    if [ $made_rc != 0 ] || [ "$(cat "$work/$1.template")" != "$template" ] || [ ! -f "$template/system.reg" ] ||
       [ ! -f "$template/.complete" ]; then
      fail "$1" "exit $made_rc; no whole template in $template" "$work/$1.err"
      return
    fi
  elif [ $made_rc = 0 ] || left "$template"; then
    fail "$1" "exit $made_rc; a template is left: $(ls -A "$template" 2>/dev/null | paste -sd' ' -)" "$work/$1.err"
    return
  fi
  if left "$template.making"; then
    fail "$1" "the folder it was made in is left" "$work/$1.err"
  elif alive "$boot"; then
    fail "$1" "its wineboot still runs" "$work/$1.err"
    kill -KILL "$boot"
  else
    echo "ok $1: exit $made_rc, template $4"
  fi
}
template_row template-found-broken broken "" whole
template_row template-interrupted none interrupted none
template_row template-wineboot-fails none fails none
template_row template-without-registry none no-registry none

# A run in a Wine session of its own: the program runs in the session's
# prefix, whole, with its drive T:, its exit status is the run's, and the
# session is gone afterwards, with its wineserver's folder in /tmp and the
# runner's own files. So too where the session lies on another file system
# than the template, which hard links cannot reach.
session_row() {  # name session
  RECORD="$work/$1.record"
  mkdir -p "$work/$1.tmp"
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX RECORD="$RECORD" LM_WINE_RUN_EMULATED=0 \
    LM_WINE_SESSION="$2" LM_WINE_SESSION_BUILD="$work" TMPDIR="$work/$1.tmp" \
    sh "$harness" "$work/session-loader" test.exe >"$work/$1.out" 2>&1
  rc=$?
  got=$(paste -sd' ' "$RECORD" 2>/dev/null)
  server=$(cat "$RECORD.server" 2>/dev/null)
  if [ $rc != 3 ] || [ "$got" != "$2 whole T:" ] || [ -e "$2" ] || [ -e "$2.session" ]; then
    fail "$1" "exit $rc, ran in '$got', session left: $([ -e "$2" ] && echo yes || echo no);\
 expected exit 3 in '$2 whole T:', none left" "$work/$1.out"
  elif [ -z "$server" ] || left $server; then
    fail "$1" "the wineserver's folder is left: $server"
  elif [ -n "$(ls -A "$work/$1.tmp")" ]; then
    fail "$1" "left in the temporary folder: $(ls -A "$work/$1.tmp")"
  else
    echo "ok $1: exit $rc in $got, nothing left"
  fi
}
session_row session "$work/session"
template_cache=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$template_cache" 2>/dev/null)" ]; then
  session_row session-on-another-file-system "/dev/shm/lm-session-$$"
else
  echo "ok session-on-another-file-system: skipped, no other file system here"
fi

# Ending the server of a prefix that has none running (a session interrupted
# before its server started) leaves nothing either, though Wine makes the
# server's folder to look for one.
mkdir -p "$work/no-server.tmp" "$work/no-server"
TMPDIR="$work/no-server.tmp" end_server "$work/no-server"
if [ -n "$(ls -A "$work/no-server.tmp")" ]; then
  fail no-server "left in the temporary folder: $(ls -A "$work/no-server.tmp")"
else
  echo "ok no-server: nothing left"
fi

# A session interrupted as by a Ctrl-C on ctest (SIGINT to it and not to
# its command, a process group of its own) ends its command at once and
# leaves nothing.
RECORD="$work/interrupted.record"
mkdir -p "$work/interrupted.tmp"
# (A command started in the background here ignores SIGINT; ctest's do not.)
setsid env --default-signal=INT -u GTEST_FILTER RECORD="$RECORD" ACT=hang LM_WINE_RUN_EMULATED=0 \
  LM_WINE_SESSION="$work/interrupted" LM_WINE_SESSION_BUILD="$work" TMPDIR="$work/interrupted.tmp" \
  sh "$harness" "$work/session-loader" test.exe >"$work/interrupted.out" 2>&1 &
session=$!
if ! wait_for_file "$RECORD.in" 120 $session; then
  fail interrupted-session "the session's command never started" "$work/interrupted.out"
fi
kill -INT -$session
if ! wait_for_end $session 30; then
  fail interrupted-session "still running 30 s after SIGINT" "$work/interrupted.out"
  kill_tree $session
  end_server "$work/interrupted"
elif kill -0 "$(cat "$RECORD.pid")" 2>/dev/null; then
  fail interrupted-session "its command still runs" "$work/interrupted.out"
  kill_tree "$(cat "$RECORD.pid")"
elif left "$work/interrupted" "$work/interrupted.session" $(cat "$RECORD.server") "$work/interrupted.tmp"/*; then
  fail interrupted-session "it left $(ls -d "$work/interrupted" "$work/interrupted.session" \
    $(cat "$RECORD.server") "$work/interrupted.tmp"/* 2>/dev/null | paste -sd' ' -)" "$work/interrupted.out"
elif ! grep -qxF "[harness] interrupted by SIGTERM outside any test" "$work/interrupted.out"; then
  fail interrupted-session "the run does not say it was interrupted" "$work/interrupted.out"
else
  echo "ok interrupted-session: nothing left"
fi
wait $session 2>/dev/null

# The wineserver of a session the stand-in runs in, by its folder.
server_of() {  # record
  for dir in $(cat "$1.server" 2>/dev/null); do
    find /proc/[0-9]* -maxdepth 1 -name cwd -lname "$dir" 2>/dev/null | sed 's|^/proc/||; s|/cwd$||'
  done | head -n 1
}

# A session killed outright cannot end itself: the next test command's start
# ends what it left running and removes what it left, whether ctest killed it
# with all its processes at its time limit, or a KILL went to the test
# command's process group, which the session's command (the runner and the
# test program) is not in. The test command does this before its own Wine
# session starts: WINEPREFIX is not yet set.
# name | how it is killed (tree, group)
killed_row() {
  RECORD="$work/$1.record"
  killed_prefix="$work/build/lm64/wine-sessions/$1"
  mkdir -p "$work/build/lm64/wine-sessions" "$work/$1.tmp"
  setsid env -u GTEST_FILTER RECORD="$RECORD" ACT=hang LM_WINE_RUN_EMULATED=0 TMPDIR="$work/$1.tmp" \
    LM_TEST_LOG="$work/build/lm64/test-logs/$1.log" \
    LM_WINE_SESSION="$killed_prefix" LM_WINE_SESSION_BUILD="$work/build" \
    sh "$harness" "$work/session-loader" test.exe >"$work/$1.out" 2>&1 &
  session=$!
  if ! wait_for_file "$RECORD.in" 120 $session; then
    fail "$1" "the session's command never started" "$work/$1.out"
  fi
  server_pid=$(server_of "$RECORD")
  case $2 in
    tree) kill_tree $session ;;
    group) kill -KILL -$session ;;
  esac
  wait $session 2>/dev/null
  server=$(cat "$RECORD.server" 2>/dev/null)
  env -u WINEPREFIX TMPDIR="$work/$1.tmp" bash -c '. "$1/scripts/wine-env.sh"; . "$1/tests/support/run-leftovers.sh"
    lm_end_test_sessions "$2"' sh "$root" "$work/build"
  # (A process killed outright takes a moment to go.)
  i=0
  while [ $i -lt 50 ]; do
    still=""
    for pid in "$(cat "$RECORD.runner" 2>/dev/null)" "$(cat "$RECORD.pid" 2>/dev/null)" "$server_pid"; do
      alive "$pid" && still="$still $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60))"
    done
    [ -n "$still" ] || break
    sleep 0.1
    i=$((i + 1))
  done
  if [ -z "$server_pid" ]; then
    fail "$1" "its wineserver was not found by its folder ($server)"
  elif [ -n "$still" ]; then
    fail "$1" "still running:$still"
  elif left "$killed_prefix" "$killed_prefix.session" $server "$work/$1.tmp"/*; then
    fail "$1" "left: $(ls -d "$killed_prefix" "$killed_prefix.session" $server "$work/$1.tmp"/* \
      2>/dev/null | paste -sd' ' -)"
  else
    echo "ok $1: nothing left running, its leftovers removed"
    return
  fi
  for pid in "$(cat "$RECORD.runner" 2>/dev/null)" "$(cat "$RECORD.pid" 2>/dev/null)" "$server_pid"; do
    alive "$pid" && kill -KILL "$pid"
  done
  [ ! -d "$killed_prefix" ] || TMPDIR="$work/$1.tmp" end_server "$killed_prefix"
}
killed_row killed-session tree
killed_row killed-with-the-test-commands-group group

# The small disks the tests mount are unmounted after an interrupted run.
disk="$work/build/lm64/scratch/small_disk"
if bash "$root/tests/viewer/small-disk.sh" mount "$disk" | grep -q skipped; then
  echo "ok test-disks-unmounted: skipped, no disk can be mounted here"
else
  bash -c '. "$1"; lm_unmount_test_disks "$2"' sh "$support/run-leftovers.sh" "$work/build"
  if mountpoint -q "$disk"; then
    fail test-disks-unmounted "$disk is still mounted"
    umount "$disk"
  else
    echo "ok test-disks-unmounted"
  fi
fi

# This test itself, killed by ctest at its time limit while a row runs in a
# Wine session, leaves nothing: its watcher ends the session's server and
# processes and removes its temporary folder.
mkdir -p "$work/self.tmp"
TMPDIR="$work/self.tmp" LM_HARNESS_HANG="$work/self.record" sh "$0" --without-probe >"$work/self.out" 2>&1 &
self=$!
if ! wait_for_file "$work/self.record.in" 120 $self; then
  fail harness-killed-at-its-limit "its session's command never started" "$work/self.out"
fi
server_pid=$(server_of "$work/self.record")
kill_tree $self
wait $self 2>/dev/null
i=0
while { [ -n "$(ls -A "$work/self.tmp")" ] || alive "$server_pid" || alive "$(cat "$work/self.record.pid")"; } &&
      [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
if [ -z "$server_pid" ]; then
  fail harness-killed-at-its-limit "its session's wineserver was not found by its folder"
elif alive "$server_pid" || alive "$(cat "$work/self.record.pid")"; then
  fail harness-killed-at-its-limit "30 s after, its session's wineserver or command still runs"
elif [ -n "$(ls -A "$work/self.tmp")" ]; then
  fail harness-killed-at-its-limit "30 s after, left in the temporary folder: $(ls -A "$work/self.tmp" | paste -sd' ' -)"
else
  echo "ok harness-killed-at-its-limit: nothing left"
fi

# The test command itself, with stand-ins for the set-up, the build and Wine
# and a real ctest over a build of two entries: the stand-in program through
# the runner, and one that ctest passes though the log it leaves holds a
# failed test. A -R that selects nothing fails, GTEST_FILTER reaches the
# programs and the summary, and a failed run that ctest passed fails.
mkdir -p "$work/command/scripts" "$work/command/tests/support" "$work/command-build/lm64"
ln -s "$root/scripts/test.sh" "$root/scripts/wine-env.sh" "$work/command/scripts/"
ln -s "$support/run-leftovers.sh" "$summary" "$work/command/tests/support/"
: >"$work/command/scripts/setup.sh"
: >"$work/command/scripts/build.sh"
cat >"$work/failed.log" <<'LOG'
[==========] Running 2 tests from 1 test suite.
[ PART     ] 1/1 A.one:A.two
[ RUN      ] A.one
[       OK ] A.one (0 ms)
[ RUN      ] A.two
a_test.cpp:9: Failure
[  FAILED  ] A.two (0 ms)
[==========] 2 tests from 1 test suite ran. (0 ms total)
LOG
logs="$work/command-build/lm64/test-logs"
cat >"$work/command-build/lm64/CTestTestfile.cmake" <<CTEST
add_test([=[x.stand-in]=] "sh" "$harness" "$work/loader" "test.exe")
set_tests_properties([=[x.stand-in]=] PROPERTIES LABELS "stand-in"
  ENVIRONMENT "LM_TEST_LOG=$logs/x.stand-in.log;LM_WINE_RUN_EMULATED=0;RECORD=$work/command.record")
add_test([=[x.ctest-passes-it]=] "sh" "-c" "mkdir -p '$logs' && cp '$work/failed.log' '$logs/x.ctest-passes-it.log'")
set_tests_properties([=[x.ctest-passes-it]=] PROPERTIES LABELS "failed-log")
CTEST
# name | ctest's arguments | GTEST_FILTER | exit (0, or 1 for any other) | a line of its output ("-": none)
# | the tests the stand-in ran ("-": any)
command_row() {
  rm -f "$work/command.record"
  mkdir -p "$work/command.tmp"
  set -f
  env -u WINEPREFIX -u GTEST_FILTER ${3:+GTEST_FILTER=$3} LM_BUILD="$work/command-build" LM_TARGETS=x86_64 JOBS=1 \
    LM_WINE64="$work/fake-wine/wine64" LM_WINESERVER="$work/fake-wine/wineserver" LM_DEPS_CACHE="$work/command-cache" \
    TEMPLATE_RECORD="$work/command-template.record" TMPDIR="$work/command.tmp" \
    bash "$work/command/scripts/test.sh" $2 >"$work/$1.out" 2>&1
  rc=$?
  set +f
  ran=$(paste -sd' ' "$work/command.record" 2>/dev/null)
  if { [ "$4" = 0 ] && [ $rc != 0 ]; } || { [ "$4" != 0 ] && [ $rc = 0 ]; }; then
    fail "$1" "exit $rc, expected $([ "$4" = 0 ] && echo 0 || echo 'not 0')" "$work/$1.out"
  elif [ "$5" != - ] && ! has_lines "$work/$1.out" "$5"; then
    fail "$1" "its output lacks '$missing'" "$work/$1.out"
  elif [ "$6" != - ] && [ "$ran" != "$6" ]; then
    fail "$1" "the stand-in ran '$ran', expected '$6'" "$work/$1.out"
  else
    echo "ok $1: exit $rc"
  fi
}
command_row command-selects-no-entry "-R no-such-entry" "" 1 "No tests were found!!!" -
command_row command-hands-the-filter-on "-L stand-in" "B.*" 0 - "B.one B.two"
command_row command-filter-selects-no-test "-L stand-in" "NoSuch.*" 1 \
  "[summary] FAILED: GTEST_FILTER='NoSuch.*' selects no test of the test programs run" ""
command_row command-ctest-passed-a-failed-run "-L failed-log" "" 1 \
  "[summary] run failed: x.ctest-passes-it: 1 passed, 1 failed" -

# The probe's rows, in a session of their own.
if [ -n "$probe" ]; then
  LM_PROBE_ROWS=$probe_rows LM_HARNESS_WORK="$work/probe-rows" bash "$support/wine-session.sh" "$work/probe-session" "" \
    sh "$0" "$wine_loader" "$probe" >"$work/probe.out" 2>&1
  probe_rc=$?
  cat "$work/probe.out"
  grep -q '^FAILED' "$work/probe.out" && failed=1
  if [ $probe_rc != 0 ] && [ $failed = 0 ] || ! grep -qx 'probe rows done' "$work/probe.out"; then
    echo "FAILED probe rows: they did not all run (exit $probe_rc)"
    failed=1
  fi
fi
exit $failed
