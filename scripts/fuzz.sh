#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them, all at the same time, on
# its seed corpus in fuzz/corpus/<target>.
#
#   scripts/fuzz.sh --short        5 seconds per target, from the seeds alone
#                                  (what the test command runs)
#   scripts/fuzz.sh [--seconds N]  N seconds per target (default 600), going on
#                                  from the inputs earlier runs kept
#
# Fails on any crash, hang, leak, sanitizer report or failed invariant; the
# input that caused it is kept in build/fuzz/artifacts/<target>/ and can be run
# again with: build/fuzz/fuzz/<target> <input>. Inputs that the fuzzer finds go
# to build/fuzz/corpus-work/<target>, never into the committed seed corpus.
# Logs: build/fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
short=0
while (($#)); do
    case "$1" in
    --short) short=1 seconds=5 ;;
    --seconds)
        seconds="${2:?--seconds needs a number}"
        shift
        ;;
    *)
        echo "usage: $0 [--short | --seconds N]" >&2
        exit 2
        ;;
    esac
    shift
done

targets=(fuzz_document fuzz_files fuzz_editor fuzz_sourcecheck fuzz_lsp)
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Leaks are checked per input by the fuzzer itself; Qt's caches are still
# reachable and are not reported.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The editor's target loads fonts: their libraries' caches live until exit.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"

mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
    if ((short)); then
        work="$build/corpus-short/$t"
        rm -rf "$work"
    else
        work="$build/corpus-work/$t"
    fi
    mkdir -p "$work" "$build/artifacts/$t"
    # -timeout: no input takes more than a fraction of a second, so 5 s is a
    # hang (or an operation that is not linear in the text).
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
        "$work" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        summary=$(grep -E '^Done [0-9]+ runs' "$build/logs/$t.log" | tail -n 1)
        echo "$t: ok, ${summary#Done }"
    else
        status=1
        echo "$t: FAILED, see $build/logs/$t.log" >&2
        grep -E 'INVARIANT FAILED|ERROR: |SUMMARY: |Test unit written to' "$build/logs/$t.log" \
            | head -n 20 >&2 || true
    fi
done
exit "$status"
