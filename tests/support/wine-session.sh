#!/usr/bin/env bash
# Runs a command in a Wine session of its own: a fresh prefix linked from the
# template, its own wineserver and its own Xvfb display, all ended and removed
# afterwards. A part of a test program runs so beside the other parts of the
# same program and beside the other test programs: its windows, foreground,
# cursor, clipboard and named objects (the desktop lock of desktop_lock.h)
# are its own, so no test of it waits for another program's or sees its
# windows. Only the file system is shared.
#
# An interrupted session (SIGINT, SIGTERM, SIGHUP: a Ctrl-C on ctest reaches
# every session) ends its command at once and removes itself, leaving nothing
# in /tmp. One that ctest kills outright at its time limit cannot: it leaves
# <prefix>.session with its process id, and the test command removes what such
# a session left (lm_end_test_sessions in tests/support/run-leftovers.sh).
#
#   wine-session.sh <prefix> <build folder, drive T:> <command>...
set -u
prefix=$1
build=$2
shift 2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
LM_FORCE_XVFB=1
# A session that ctest ended leaves no wineserver behind for long.
LM_WINE_PERSIST=60
mkdir -p "$(dirname "$prefix")"
echo $$ >"$prefix.session"
command_pid=""
finish() {
  # The command is a process group of its own: it and whatever it started end.
  if [ -n "$command_pid" ]; then
    kill -TERM -- "-$command_pid" 2>/dev/null
    wait "$command_pid" 2>/dev/null
  fi
  lm_wine_stop
  rm -rf "$prefix" "$prefix.session"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if ! lm_wine_start "$prefix" linked >&2; then
  echo "[session] the Wine session in $prefix could not be started" >&2
  exit 1
fi
[ -z "$build" ] || lm_test_drives "$build"
# Waited for in the background, so that a signal is handled at once, not
# after the command's end.
set -m
"$@" &
command_pid=$!
set +m
wait "$command_pid"
rc=$?
command_pid=""
exit $rc
