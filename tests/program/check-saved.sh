#!/bin/sh
# What the program's Save As wrote, read back by ImageMagick: the picture and
# its alpha channel equal the file it was opened from.
folder=$1
[ -f "$folder/e_saved.png" ] || { echo "missing $folder/e_saved.png"; exit 1; }
identify -format '%wx%h %[channels]\n' "$folder/e_saved.png"
diff=$(compare -metric AE "$folder/e.png" "$folder/e_saved.png" null: 2>&1)
echo "pixels that differ (alpha included): $diff"
[ "$diff" = 0 ]
