#!/usr/bin/env bash
# Renders app/ondara.svg to the PNG icons committed beside it (app/icons/ondara-<size>.png), so
# that neither the build nor CI needs an SVG renderer. Run it again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 32 48 64 128 256; do # ONDARA_ICON_SIZES in CMakeLists.txt
    rsvg-convert --width "$size" --height "$size" app/ondara.svg --output "app/icons/ondara-$size.png"
done
