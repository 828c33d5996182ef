#!/bin/sh
# The harness's re-run after an emulator death: it runs again only what the
# first run was asked to run, less what passed, whether the filter came as
# GTEST_FILTER or as an argument, wherever the first run died, and for a run
# that has a share of the program's tests. A stand-in loader plays a gtest
# program of five tests that dies like the emulator once: after its first
# test, before its first test, or before gtest started. Last, a run in a Wine
# session of its own (which starts a real one).
set -u
harness=$(cd "$(dirname "$0")" && pwd)/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/loader" <<'LOADER'
#!/bin/sh
set -f
# Args: the program, then gtest's flags. The last --gtest_filter wins over
# GTEST_FILTER, as in gtest.
shift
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
  [ "$DIES" = "$1" ] && [ ! -e "$RECORD.died" ] || return 1
  : >"$RECORD.died"
}
if dies_here before-gtest; then
  echo "wine client error:0: write: Bad file descriptor"
  exit 1
fi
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
# As the test programs' main prints its share.
[ "$shards" -gt 1 ] && echo "[ PART     ] $(echo $selected | tr ' ' :)"
if dies_here before-first; then
  echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
  exit 1
fi
for test in $selected; do
  echo "$test" >>"$RECORD"
  echo "[ RUN      ] $test"
  echo "[       OK ] $test (0 ms)"
  if dies_here after-first; then
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
    exit 1
  fi
done
exit 0
LOADER
chmod +x "$work/loader"

failed=0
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
    echo "FAILED $name: ran '$got' (exit $rc), expected '$5' (exit 0)"
    cat "$work/$name.out"
    failed=1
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

# A run in a Wine session of its own: the program runs in the session's
# prefix, whole, with its drive T:, its exit status is the run's, and the
# session is gone afterwards. So too where the session lies on another file
# system than the template, which hard links cannot reach.
cat >"$work/session-loader" <<'LOADER'
#!/bin/sh
echo "$WINEPREFIX" >"$RECORD"
[ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && echo "whole" >>"$RECORD"
[ -L "$WINEPREFIX/dosdevices/t:" ] && echo "T:" >>"$RECORD"
exit 3
LOADER
chmod +x "$work/session-loader"
session_row() {  # name session
  RECORD="$work/$1.record"
  env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX RECORD="$RECORD" LM_WINE_RUN_EMULATED=0 \
    LM_WINE_SESSION="$2" LM_WINE_SESSION_BUILD="$work" \
    sh "$harness" "$work/session-loader" test.exe >"$work/$1.out" 2>&1
  rc=$?
  got=$(paste -sd' ' "$RECORD" 2>/dev/null)
  if [ $rc != 3 ] || [ "$got" != "$2 whole T:" ] || [ -e "$2" ]; then
    echo "FAILED $1: exit $rc, ran in '$got', session left: $([ -e "$2" ] && echo yes || echo no);" \
      "expected exit 3 in '$2 whole T:', none left"
    cat "$work/$1.out"
    failed=1
  else
    echo "ok $1: exit $rc in $got"
  fi
}
session_row session "$work/session"
template_cache=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$template_cache" 2>/dev/null)" ]; then
  session_row session-on-another-file-system "/dev/shm/lm-session-$$"
else
  echo "ok session-on-another-file-system: skipped, no other file system here"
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
got=$(python3 "$(dirname "$harness")/test-summary.py" "$work/summary.log")
expected="[summary] test program  passed  skipped  failed  unfinished  runs
[summary] summary            2        0       1           1     2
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
exit $failed
