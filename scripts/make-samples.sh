#!/usr/bin/env bash
# Makes the sample pictures in resources/samples/ (committed; run again only
# to change them): a small colour picture, as JPEG and as PNG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/resources/samples"
mkdir -p "$out"
picture=(-size 160x120 gradient:'#1f4e9c-#f2c14e'
  -fill '#c0392b' -draw 'circle 52,60 52,28'
  -fill '#27ae60' -draw 'rectangle 92,30 140,90')
convert "${picture[@]}" -strip -quality 90 "$out/sample.jpg"
convert "${picture[@]}" -strip -depth 8 -define png:exclude-chunks=date,time "PNG24:$out/sample.png"
