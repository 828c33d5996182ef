#!/usr/bin/env bash
# Runs a command in a Wine session of its own: a fresh prefix linked from the
# template, its own wineserver and its own Xvfb display, all ended and removed
# afterwards. A part of a test program runs so beside the other parts of the
# same program and beside the other test programs: its windows, foreground,
# cursor, clipboard and named objects (the desktop lock of desktop_lock.h)
# are its own, so no test of it waits for another program's or sees its
# windows. Only the file system is shared.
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
finish() {
  lm_wine_stop
  rm -rf "$prefix"
}
trap finish EXIT
trap 'exit 143' TERM INT
if ! lm_wine_start "$prefix" linked >&2; then
  echo "[session] the Wine session in $prefix could not be started" >&2
  exit 1
fi
[ -z "$build" ] || lm_test_drives "$build"
"$@"
rc=$?
exit $rc
