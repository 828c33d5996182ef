#!/usr/bin/env bash
# A disk too small for a picture, for the formats tests of one build (and
# for the archive browser's save in the plug-in tests).
#   mount: before the test program, a 256 KiB tmpfs at the folder holding a
#          copy of the picture as original.png (full_disk_test.cpp saves over
#          it, as plugin_viewer_test.cpp saves an archive entry)
#   check: afterwards, the copy byte for byte and nothing beside it; unmounts
# Where mounting is not allowed (not root), both say that they skipped.
#   $1 mount or check, $2 the folder, $3 the picture
set -uo pipefail
step=$1
dir=$2
picture=$3

case $step in
mount)
  if mountpoint -q "$dir"; then umount "$dir" || exit 1; fi
  rm -rf "$dir"
  mkdir -p "$dir" || exit 1
  if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=256k lm-full-disk "$dir" 2>/dev/null; then
    echo "skipped: no small disk can be mounted here"
    exit 0
  fi
  cp "$picture" "$dir/original.png" || { umount "$dir"; exit 1; }
  echo "a 256 KiB disk at $dir holds original.png"
  ;;
check)
  if ! mountpoint -q "$dir"; then
    echo "skipped: no small disk was mounted"
    exit 0
  fi
  status=0
  cmp -s "$picture" "$dir/original.png" || { echo "FAIL: original.png changed or gone" >&2; status=1; }
  others=$(ls -A "$dir" | grep -vx original.png)
  [ -z "$others" ] || { echo "FAIL: left beside original.png: $others" >&2; status=1; }
  umount "$dir" || { echo "FAIL: cannot unmount $dir" >&2; exit 1; }
  rmdir "$dir"
  [ $status = 0 ] && echo "original.png is whole and alone"
  exit $status
  ;;
*)
  echo "usage: $0 mount|check folder picture" >&2
  exit 2
  ;;
esac
