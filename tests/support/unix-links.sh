#!/usr/bin/env bash
# Unix links for the tools' tests, made on the Linux side before the test
# programs start (Wine makes neither junctions nor links):
#   $1 the folder, made anew
# scripts/ holds a script named as Analyze msg's log, and output, a link to
# scripts/ itself (as a junction would be); pack/ holds a.bin and null.bin,
# a link to /dev/null (a device under a file's name).
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir/scripts" "$dir/pack"
printf 'msg\r\nthe script itself@P\r\n' >"$dir/scripts/analyze_msg.txt"
ln -s . "$dir/scripts/output"
printf 'packed' >"$dir/pack/a.bin"
ln -s /dev/null "$dir/pack/null.bin"
echo "links made in $dir"
