#!/usr/bin/env bash
# Builds the programs (release preset: no tests, benchmarks or fuzzers) and
# makes the .deb with CPack: build/release/quillmark_<version>_<arch>.deb.
# Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
rm -f build/release/quillmark_*.deb
cpack --preset release >/dev/null
ls build/release/quillmark_*.deb
