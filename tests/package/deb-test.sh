#!/usr/bin/env bash
# Builds the .deb as the README says (scripts/package.sh), unpacks it with
# dpkg-deb into a scratch folder, checks its control fields (name, version,
# dependencies found by dpkg-shlibdeps) and the unpacked tree (check-tree.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$source_dir/build/release

deb=$(bash "$source_dir/scripts/package.sh" | tail -n 1) || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root" || exit 1

# shellcheck source=/dev/null
. "$build/packaging/expected.env"
: "${version:?}"
problems=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmark ] || { echo "FAIL: package named $(field Package)" >&2; problems=1; }
[ "$(field Version)" = "$version" ] || { echo "FAIL: version $(field Version), not $version" >&2; problems=1; }
# The libraries the programs link, each with a minimum version.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libzip4 libstdc++6 libc6; do
    if ! field Depends | tr ',' '\n' | grep -qE "^ *${lib//+/\\+} \(>= [^)]+\)$"; then
        echo "FAIL: Depends lacks $lib with a version: $(field Depends)" >&2
        problems=1
    fi
done
echo "$deb: $(du -k "$deb" | cut -f1) KB, Depends: $(field Depends)"

bash "$here/check-tree.sh" "$build/packaging/expected.env" "$scratch/root/usr" "$source_dir"
tree=$?
((problems)) && exit 1
exit "$tree"
