#!/usr/bin/env bash
# Builds and runs the whole test suite: a normal build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, short fuzzing runs on the
# seed corpora, the .deb's check, a build of the benchmarks (so they cannot rot
# unnoticed; they are run by scripts/bench.sh), the formatting check and
# clang-tidy. Fails on any failure or report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# A crashing test fails at once: Qt Test's crash handler would attach gdb,
# which leaves the process stopped until the timeout.
export QTEST_DISABLE_STACK_DUMP=1

echo "== normal build"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --test-dir build/dev --output-on-failure -j "$jobs"

echo "== sanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing (short)"
    bash scripts/fuzz.sh --short
fi

echo "== package"
# The .deb from a release build, unpacked and checked.
bash tests/package/deb-test.sh

echo "== benchmarks build"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"

echo "== formatting"
bash scripts/check-format.sh

echo "== clang-tidy"
bash scripts/clang-tidy.sh
echo "All checks passed."
