#!/usr/bin/env bash
# Renders the main window (idle and composing) and the header dialog to PNG
# files in docs/screenshots, on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target quillmark-screenshots
QT_QPA_PLATFORM=offscreen build/dev/src/app/quillmark-screenshots docs/screenshots
