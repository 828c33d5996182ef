#!/usr/bin/env bash
# Chunk coder benchmark: builds lm64's chunk_bench, runs it under Wine on 16 MB
# of photo-like and 16 MB of text bytes, times gzip -8 and gzip -d on the same
# bytes here, and prints both with the ratio of our speed to gzip's.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" chunk_bench
lm_wine_start "$LM_BUILD/wineprefix-bench"

# Ours first: the program also writes the data files gzip then reads.
"$LM_WINE64" "$bench" "Z:$work" | tr -d '\r' >"$work/ours.txt"

# Best of three wall-clock runs of a command, in seconds.
best_of_three() {
  local best="" t0 t1
  for _ in 1 2 3; do
    t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { t = b - a; print (best == "" || t < best) ? t : best }')
  done
  echo "$best"
}

printf '%-11s %-6s %9s %9s %7s | %9s %9s %7s | %6s %6s\n' coder data 'enc MB/s' 'dec MB/s' ratio \
  'gzip -8' 'gzip -d' ratio 'enc x' 'dec x'
for data in photo text; do
  file="$work/$data.bin"
  bytes=$(stat -c %s "$file")
  gz_enc=$(best_of_three sh -c "gzip -8 -c '$file' >'$file.gz'")
  gz_dec=$(best_of_three sh -c "gzip -d -c '$file.gz' >/dev/null")
  gz_size=$(stat -c %s "$file.gz")
  grep " $data " "$work/ours.txt" | while read -r coder _ enc dec chunk source; do
    awk -v coder="$coder" -v data="$data" -v enc="$enc" -v dec="$dec" -v chunk="$chunk" -v source="$source" \
        -v bytes="$bytes" -v gz_enc="$gz_enc" -v gz_dec="$gz_dec" -v gz_size="$gz_size" 'BEGIN {
      mb = bytes / 1048576; ge = mb / gz_enc; gd = mb / gz_dec
      printf "%-11s %-6s %9.1f %9.1f %7.3f | %9.1f %9.1f %7.3f | %6.2f %6.2f\n",
        coder, data, enc, dec, chunk / source, ge, gd, gz_size / bytes, enc / ge, dec / gd
    }'
  done
done
echo "(ratio: compressed size / source size; enc x, dec x: our speed / gzip's speed on the same bytes)"
