#!/usr/bin/env bash
# Installs a build into a scratch prefix with `cmake --install` and checks the
# installed tree (check-tree.sh).
#   install-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
bash "$(dirname "$0")/check-tree.sh" "$build/packaging/expected.env" "$scratch/usr" "$source_dir"
