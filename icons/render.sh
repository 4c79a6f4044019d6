#!/usr/bin/env bash
# Renders the application icons from the page's icon (web/public/icon.svg). Run by hand after the
# icon changes and commit the results; the build only reads them. Needs rsvg-convert
# (librsvg2-bin), ImageMagick's convert and png2icns (icnsutils), all from scripts/setup-deps.
set -euo pipefail
cd "$(dirname "$0")"
svg=../web/public/icon.svg
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$tmp/$size.png"
done

# Plain RGBA PNGs without time stamps, so that a re-render of the same picture changes no byte.
strip() { convert "$1" -define png:color-type=6 -strip "$2"; }
strip "$tmp/32.png" 32x32.png
strip "$tmp/128.png" 128x128.png
strip "$tmp/256.png" 128x128@2x.png
convert "$tmp"/{16,24,32,48,64,256}.png icon.ico
png2icns icon.icns "$tmp"/{16,32,48,128,256,512}.png >/dev/null
