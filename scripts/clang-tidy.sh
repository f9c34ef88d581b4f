#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file of
# src/, on the dev build's compile commands; fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
# The moc and resource files are generated; what they include is checked
# through the sources.
cmake --build --preset dev -j "$(nproc)" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
mapfile -t sources < <(git ls-files -co --exclude-standard -- 'src/*.cpp')
if ! run-clang-tidy -p build/dev -quiet -j "$(nproc)" "${sources[@]/#/$PWD/}" >"$log" 2>&1; then
    sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E "^/.*(warning|error): |note: " || cat "$log"
    echo "clang-tidy: findings above"
    exit 1
fi
echo "clang-tidy: ${#sources[@]} files clean"
