#!/bin/sh
# What the batch test wrote into its target folder, read back by ImageMagick:
# each picture of the fixture folder halved with nearest neighbour and
# inverted, as ImageMagick makes it itself.
out=$1
pics=$2
status=0
for pair in a.PNG:a.png c.png:c.png sub/e.png:sub/e.png; do
    src=$pics/${pair%%:*}
    got=$out/${pair#*:}
    [ -f "$got" ] || { echo "missing $got"; status=1; continue; }
    size=$(identify -format '%wx%h' "$got")
    [ "$size" = 20x16 ] || { echo "$got is $size, not 20x16"; status=1; }
    diff=$(convert "$src" -filter point -resize 20x16! -negate png24:- | compare -metric AE - "$got" null: 2>&1)
    echo "$got: pixels that differ from ImageMagick's: $diff"
    [ "$diff" = 0 ] || status=1
done
exit $status
