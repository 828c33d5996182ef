#!/usr/bin/env bash
# Hyper list benchmark (lm64, for the reason bench-env.sh gives): a folder
# of 2,000 small pictures, made by ImageMagick, and the time from opening its
# 50th picture to the first painted frame with the hyper list off and on;
# with it on, also the time until every cell is made and the longest frame
# while the cells were being made.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/bench-env.sh" viewer_bench

# 2,000 pictures of 64x48 cut from one plasma in one ImageMagick run.
echo "[bench] making 2,000 pictures with ImageMagick" >&2
mkdir -p "$work/folder"
convert -seed 11 -size 3200x1920 plasma:fractal -crop 64x48 +repage -quality 85 "$work/folder/p%04d.jpg"
picture="$work/folder/p0049.jpg"

export LM_FORCE_XVFB=1
lm_wine_start "$LM_BUILD/wineprefix-bench"
(cd "$work" && "$LM_WINE64" "$bench" --hyper-list "$(windows_path "$picture")" "$RUNS" | tr -d '\r')
