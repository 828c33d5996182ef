#!/usr/bin/env bash
# A 64 KiB disk for the viewer tests: photos copied onto it cannot all fit.
#   mount: before the test program, an empty tmpfs at the folder
#   unmount: afterwards
# Where mounting is not allowed (not root), both say that they skipped and
# the test that wants the disk skips too.
#   $1 mount or unmount, $2 the folder
set -uo pipefail
step=$1
dir=$2

case $step in
mount)
  if mountpoint -q "$dir"; then umount "$dir" || exit 1; fi
  rm -rf "$dir"
  mkdir -p "$dir" || exit 1
  if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k lm-small-disk "$dir" 2>/dev/null; then
    echo "skipped: no small disk can be mounted here"
    exit 0
  fi
  echo "a 64 KiB disk at $dir"
  ;;
unmount)
  if ! mountpoint -q "$dir"; then
    echo "skipped: no small disk was mounted"
    exit 0
  fi
  umount "$dir" || { echo "FAIL: cannot unmount $dir" >&2; exit 1; }
  rmdir "$dir"
  ;;
*)
  echo "usage: $0 mount|unmount folder" >&2
  exit 2
  ;;
esac
