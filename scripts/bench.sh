#!/usr/bin/env bash
# Builds the release preset, runs every benchmark (core operations, main
# window, start-up and peak memory), prints one table of each figure against
# its target and writes it with the machine's description to
# docs/benchmarks.md. Takes about half an hour; needs about 2 GB of memory.
#   bash scripts/bench.sh [core] [window] [startup]   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

parts=("$@")
((${#parts[@]})) || parts=(core window startup)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

cmake --preset release >/dev/null
cmake --build --preset release

bin=build/release/bench
results=$bin/results
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen

# Each part writes its JSON; the console output goes to a log beside it.
if wants core; then
    echo "== core operations (64 KB to 128 MB)"
    "$bin/quillmark-bench-core" --benchmark_out="$results/core.json" \
        --benchmark_out_format=json >"$results/core.log"
fi
if wants window; then
    echo "== main window (64 KB to 16 MB)"
    "$bin/quillmark-bench-window" --benchmark_out="$results/window.json" \
        --benchmark_out_format=json >"$results/window.log"
fi
if wants startup; then
    echo "== start-up and peak memory"
    "$bin/quillmark-bench-startup" --app "$bin/quillmark-bench-startup-app" \
        --minimal "$bin/quillmark-bench-minimal-window" \
        --bare "$bin/quillmark-bench-bare-textedit" --out "$results/startup.json"
fi

echo
"$bin/quillmark-bench-report" --core "$results/core.json" --window "$results/window.json" \
    --startup "$results/startup.json" --markdown docs/benchmarks.md
echo "Written: docs/benchmarks.md"
