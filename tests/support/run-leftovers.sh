#!/usr/bin/env bash
# Sourced by the test command (after scripts/wine-env.sh): what a test run
# leaves when it is interrupted or when ctest kills a test outright.
#   lm_end_test_sessions BUILD    the Wine sessions of the tests (wine-session.sh)
#   lm_unmount_test_disks BUILD   the small disks the tests mount

# Each session ends and removes itself when interrupted; one that ctest
# killed at its time limit leaves its prefix and <prefix>.session, and its
# wineserver runs on for a while. A run killed outright as a whole (a KILL to
# the test command's process group) leaves more: each session's command is a
# process group of its own, so its runner and test program live on, with the
# wineserver and Wine's services. This waits (up to 10 s) for the sessions
# still ending, then ends the servers and every other process of the
# sessions and of the test command's own prefix, and removes what they left.
lm_end_test_sessions() {
  local marker pid prefix i
  for marker in "$1"/lm*/wine-sessions/*.session; do
    [ -e "$marker" ] || continue
    pid=$(cat "$marker" 2>/dev/null)
    for i in $(seq 1 100); do
      [ -e "$marker" ] && [ -n "$pid" ] && grep -qs wine-session.sh "/proc/$pid/cmdline" || break
      sleep 0.1
    done
    if [ -e "$marker" ] && [ -n "$pid" ] && grep -qs wine-session.sh "/proc/$pid/cmdline"; then
      kill -TERM "$pid" 2>/dev/null || true
    fi
  done
  for prefix in "$1"/lm*/wine-sessions/* "$1/wineprefix-test"; do
    [ -d "$prefix" ] || continue
    (WINEPREFIX=$prefix; lm_wine_end_server)
  done
  lm_end_prefix_processes "$1"/lm*/wine-sessions "$1/wineprefix-test"
  for prefix in "$1"/lm*/wine-sessions/*; do
    [ -d "$prefix" ] || continue
    rm -rf "$prefix" "$prefix.session"
  done
  rm -f "$1"/lm*/wine-sessions/*.session
}

# The tmpfs disks of tests/formats/full-disk.sh and tests/viewer/small-disk.sh
# below the build folder: ctest's cleanup steps unmount them after their
# tests, but not in a run that was interrupted.
lm_unmount_test_disks() {
  local build source target
  build=$(cd "$1" 2>/dev/null && pwd -P) || return 0
  while read -r source target _; do
    case $source in lm-full-disk|lm-small-disk) ;; *) continue ;; esac
    target=$(printf '%b' "$target")
    case $target in "$build"/*) ;; *) continue ;; esac
    umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || continue
    rmdir "$target" 2>/dev/null || true
  done < <(tac /proc/mounts)
}
