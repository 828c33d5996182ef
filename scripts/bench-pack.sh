#!/usr/bin/env bash
# Pack builder benchmark: builds lm64's pack_bench, runs it under Wine on about
# 1 GB of photo-like and text files (zlib level 8 and LZSS, on every core and
# on one), times gzip -8 and pigz -8 over the same bytes here, and prints our
# speed beside theirs.
set -euo pipefail

if ! command -v pigz >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y pigz >/dev/null; else sudo apt-get install -y pigz >/dev/null; fi
fi

source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" pack_bench
lm_wine_start "$LM_BUILD/wineprefix-bench"

# Ours first: the program also writes the data files gzip and pigz then read.
"$LM_WINE64" "$bench" "Z:$work" | tr -d '\r' >"$work/ours.txt"
bytes=$(awk '/^data-written/ { print $2 }' "$work/ours.txt")

# Wall-clock seconds of one run over the files in list order.
seconds_of() {
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work" && xargs -a order.txt cat | "$@" >"$work/out.gz")
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
cores=$(nproc)
gz=$(seconds_of gzip -8)
gz_size=$(stat -c %s "$work/out.gz")
pz=$(seconds_of pigz -8 -p "$cores")
pz_size=$(stat -c %s "$work/out.gz")

printf '%-6s %7s %9s %7s | %9s %9s | %7s %7s\n' coder threads 'MB/s' ratio 'gzip -8' "pigz -8" 'x gzip' 'x pigz'
grep -v '^data-written' "$work/ours.txt" | while read -r coder threads secs mbs archive source; do
  awk -v coder="$coder" -v threads="$threads" -v mbs="$mbs" -v archive="$archive" -v source="$source" \
      -v bytes="$bytes" -v gz="$gz" -v pz="$pz" 'BEGIN {
    mb = bytes / 1048576; g = mb / gz; p = mb / pz
    printf "%-6s %7d %9.1f %7.3f | %9.1f %9.1f | %7.2f %7.2f\n", coder, threads, mbs, archive / source, g, p, mbs / g, mbs / p
  }'
done
awk -v gs="$gz_size" -v ps="$pz_size" -v bytes="$bytes" -v cores="$cores" 'BEGIN {
  printf "(ratio: archive size / source size; gzip -8 %.3f, pigz -8 on %d cores %.3f; x: our speed / theirs on the same bytes)\n", gs / bytes, cores, ps / bytes
}'
