#!/usr/bin/env bash
# Renders the main window (idle and composing) and the header dialog to PNG
# files in docs/screenshots, on Qt's offscreen platform, at 1x and 2x (NAME@2x.png).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target quillmark-screenshots
for scale in 1 2; do
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale build/dev/src/app/quillmark-screenshots docs/screenshots
done
