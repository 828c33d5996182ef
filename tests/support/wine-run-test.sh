#!/bin/sh
# The harness's re-run after an emulator death: it runs again only what the
# first run was asked to run, less what passed, whether the filter came as
# GTEST_FILTER or as an argument. A stand-in loader plays a gtest program of
# three tests that dies like the emulator after its first test.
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
echo "[==========] Running"
ran=0
for test in A.one A.two B.one; do
  matches "$test" "$positive" || continue
  [ -n "$negative" ] && matches "$test" "$negative" && continue
  echo "$test" >>"$RECORD"
  echo "[ RUN      ] $test"
  echo "[       OK ] $test (0 ms)"
  ran=$((ran + 1))
  if [ ! -e "$RECORD.died" ]; then
    : >"$RECORD.died"
    echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
    exit 1
  fi
done
exit 0
LOADER
chmod +x "$work/loader"

failed=0
# name | GTEST_FILTER | argument | the tests that must run, in order
check() {
  name=$1
  RECORD="$work/$name.record"
  export RECORD
  rm -f "$RECORD" "$RECORD.died"
  if [ -n "$2" ]; then
    GTEST_FILTER=$2 LM_WINE_RUN_EMULATED=1 LM_WINE_RUN_POLL=0.2 sh "$harness" "$work/loader" test.exe --gtest_color=no $3 >"$work/$name.out" 2>&1
  else
    env -u GTEST_FILTER LM_WINE_RUN_EMULATED=1 LM_WINE_RUN_POLL=0.2 sh "$harness" "$work/loader" test.exe --gtest_color=no $3 >"$work/$name.out" 2>&1
  fi
  rc=$?
  got=$(paste -sd' ' "$RECORD" 2>/dev/null)
  if [ "$got" != "$4" ] || [ $rc != 0 ]; then
    echo "FAILED $name: ran '$got' (exit $rc), expected '$4' (exit 0)"
    cat "$work/$name.out"
    failed=1
  else
    echo "ok $name: $got"
  fi
}
check no-filter "" "" "A.one A.two B.one"
check env-filter "A.*" "" "A.one A.two"
check env-filter-with-negative "*-A.two" "" "A.one B.one"
check argument-filter "" "--gtest_filter=A.*" "A.one A.two"
check argument-beats-env "B.*" "--gtest_filter=A.*" "A.one A.two"
exit $failed
