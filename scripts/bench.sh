#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark (core operations, main
# window, start-up and peak memory), prints one table of each figure against
# its target and writes it with the machine's description to
# docs/benchmarks.md. Takes about 5 minutes and 2 GB of memory.
# Start-up is measured on the offscreen platform and, when Xvfb is installed,
# on an X server too.
#   bash scripts/bench.sh [core] [window] [startup]   (default: all three)
# A part left out keeps its results from the previous run in the table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

parts=("$@")
((${#parts[@]})) || parts=(core window startup)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

cmake --preset bench >/dev/null
cmake --build --preset bench

bin=build/bench/bench
results=$bin/results
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen

# Runs one part, its console output into a log beside its JSON; shows the
# log's end when the part fails.
run() {
    local name=$1
    shift
    if ! "$@" >"$results/$name.log" 2>&1; then
        tail -n 20 "$results/$name.log"
        echo "bench.sh: the $name benchmarks failed; see $results/$name.log" >&2
        exit 1
    fi
}
if wants core; then
    echo "== core operations, 64 KB to 128 MB (about a minute)"
    run core "$bin/quillmark-bench-core" --benchmark_out="$results/core.json" \
        --benchmark_out_format=json
fi
if wants window; then
    echo "== main window, 64 KB to 16 MB and 1,000,000 lines (about 2 minutes)"
    run window "$bin/quillmark-bench-window" --benchmark_out="$results/window.json" \
        --benchmark_out_format=json
fi
if wants startup; then
    echo "== start-up and peak memory (about a minute)"
    run startup "$bin/quillmark-bench-startup" --app "$bin/quillmark-bench-startup-app" \
        --minimal "$bin/quillmark-bench-minimal-window" \
        --bare "$bin/quillmark-bench-bare-plaintextedit" --out "$results/startup.json"
fi
# The same start-up, keystrokes and freezes on an X server, where a freeze
# shows that the offscreen platform hides.
if command -v Xvfb >/dev/null && { wants startup || wants window; }; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true' EXIT
    sleep 2
    if wants startup; then
        echo "== start-up under Xvfb (about a minute)"
        DISPLAY=$display run startup-xvfb "$bin/quillmark-bench-startup" --platform xcb \
            --app "$bin/quillmark-bench-startup-app" --minimal "$bin/quillmark-bench-minimal-window" \
            --bare "$bin/quillmark-bench-bare-plaintextedit" --out "$results/startup-xvfb.json" \
            --memory-runs 0 --large-runs 0
    fi
    if wants window; then
        echo "== keystrokes and freezes under Xvfb (about a minute)"
        DISPLAY=$display QT_QPA_PLATFORM=xcb run window-xvfb "$bin/quillmark-bench-window" \
            --benchmark_filter='Keystroke|Freeze|LongLine' --benchmark_out="$results/window-xvfb.json" \
            --benchmark_out_format=json
    fi
fi

echo
"$bin/quillmark-bench-report" --core "$results/core.json" --window "$results/window.json" \
    --startup "$results/startup.json" --window-xvfb "$results/window-xvfb.json" \
    --startup-xvfb "$results/startup-xvfb.json" \
    --markdown docs/benchmarks.md
echo "Written: docs/benchmarks.md"
