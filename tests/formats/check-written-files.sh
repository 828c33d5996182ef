#!/usr/bin/env bash
# Runs after the formats tests of one build: other people's tools check the
# files that our writers produced there (scratch/written).
#   $1 the folder of written files, $2 the fixture folder
set -euo pipefail
dir=$1
fixtures=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# A JPEG saved over an Exif source: a clean stream, the new size in the four
# size tags, and the source's thumbnail whole.
jpg=$dir/exif_saved_20x12.jpg
[ -f "$jpg" ] || fail "missing $jpg"
warnings=$(djpeg "$jpg" 2>&1 >/dev/null) || fail "djpeg cannot decode $jpg"
[ -z "$warnings" ] || fail "djpeg warns: $warnings"
sizes=$(exiftool -s3 -IFD0:ImageWidth -IFD0:ImageHeight -ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight "$jpg" | tr '\n' ' ')
[ "$sizes" = "20 12 20 12 " ] || fail "exiftool reads the sizes as: $sizes"
exiftool -b -ThumbnailImage "$jpg" | cmp -s - "$fixtures/codecs/jpeg/exif_thumb.jpg" || fail "the thumbnail is not whole"
exif_warnings=$(exiftool -s3 -Warning "$jpg")
[ -z "$exif_warnings" ] || fail "exiftool warns: $exif_warnings"
jfif=$(exiftool -s3 -JFIFVersion "$jpg")
[ -z "$jfif" ] || fail "a JFIF segment was written beside the Exif segment"

# A JPEG of pixels turned upright, saved over an Exif source of orientation
# 6: the carried segment says 1, its sizes are the new ones.
jpg=$dir/exif_upright_20x12.jpg
[ -f "$jpg" ] || fail "missing $jpg"
tags=$(exiftool -s3 -n -IFD0:Orientation -IFD0:ImageWidth -IFD0:ImageHeight "$jpg" | tr '\n' ' ')
[ "$tags" = "1 20 12 " ] || fail "exiftool reads orientation and size as: $tags"
exif_warnings=$(exiftool -s3 -Warning "$jpg")
[ -z "$exif_warnings" ] || fail "exiftool warns: $exif_warnings"

# PNG files: valid for pngcheck, 8-bit RGB and RGBA.
pngcheck -q "$dir/saved_rgb.png" "$dir/saved_rgba.png" >/dev/null || fail "pngcheck: $(pngcheck "$dir"/saved_*.png)"
pngcheck "$dir/saved_rgb.png" | grep -q '24-bit RGB' || fail "saved_rgb.png is not 24-bit RGB"
pngcheck "$dir/saved_rgba.png" | grep -q '32-bit RGB+alpha' || fail "saved_rgba.png is not RGB+alpha"

# TIFF files: one Deflate strip, the samples and photometric of each save format, no ExtraSamples.
check_tiff() { # file samples photometric
  local dump
  dump=$(tiffdump "$1") || fail "tiffdump cannot read $1"
  grep -q 'Compression (259) SHORT (3) 1<32946>' <<<"$dump" || fail "$1: not Deflate"
  grep -q "SamplesPerPixel (277) SHORT (3) 1<$2>" <<<"$dump" || fail "$1: samples per pixel"
  grep -q "Photometric (262) SHORT (3) 1<$3>" <<<"$dump" || fail "$1: photometric"
  grep -q 'StripOffsets (273) LONG (4) 1<' <<<"$dump" || fail "$1: not one strip"
  if grep -q 'ExtraSamples' <<<"$dump"; then fail "$1: ExtraSamples written"; fi
  tiffinfo -D "$1" >/dev/null 2>&1 || fail "tiffinfo cannot decode $1"
}
check_tiff "$dir/saved_gray.tif" 1 1
check_tiff "$dir/saved_rgb.tif" 3 2
check_tiff "$dir/saved_rgba.tif" 4 2
echo "written files pass djpeg, exiftool, pngcheck and tiffdump"
