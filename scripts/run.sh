#!/usr/bin/env bash
# Builds the editor alone (release preset: no tests, benchmarks or fuzzers) and
# launches it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillmark
exec build/release/src/app/quillmark "$@"
