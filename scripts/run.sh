#!/usr/bin/env bash
# Builds Quillmark (release) and launches the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillmark
exec build/release/src/app/quillmark "$@"
