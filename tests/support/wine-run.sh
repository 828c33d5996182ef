#!/bin/sh
# Runs a Windows program under the given Wine loader with its output going
# through a file. Programs that Wine starts on the side (the desktop window,
# the menu builder) inherit the handles and outlive the test: holding a pipe
# to ctest, they would keep it waiting.
loader=$1
shift
log=$(mktemp)
"$loader" "$@" >"$log" 2>&1 </dev/null
rc=$?
cat "$log"
rm -f "$log"
exit $rc
