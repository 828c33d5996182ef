#!/usr/bin/env bash
# Unix links for the Mac-file cleanup test, made on the Linux side before the
# test program starts (Wine shows a link to a file as a plain file):
#   $1 the folder, made anew
# outside/ holds what the links name; card/ is the folder that is cleaned.
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir/outside/empty" "$dir/card/sub/__MACOSX"
printf 'the photo the link names' >"$dir/outside/photo.jpg"
printf 'a file a link in __MACOSX names' >"$dir/outside/inner.jpg"
printf 'x' >"$dir/card/photo.jpg"
printf 'x' >"$dir/card/._own.jpg"
printf 'x' >"$dir/card/sub/__MACOSX/._x.jpg"
ln -s ../outside/photo.jpg "$dir/card/._photo.jpg"
ln -s ../outside/empty "$dir/card/__MACOSX"
ln -s ../../../outside/inner.jpg "$dir/card/sub/__MACOSX/._inner.jpg"
echo "links made in $dir"
