#!/usr/bin/env bash
# Checks an installed Quillmark, as `cmake --install` or the .deb lays it out:
#   check-tree.sh EXPECTED_ENV PREFIX SOURCE_DIR
# EXPECTED_ENV is packaging/expected.env of the build that made the tree
# (version, app id, screenshot base URL, programs); PREFIX is the tree's
# installation prefix (holding bin/ and share/); SOURCE_DIR the repository.
# Checks that every file is where the freedesktop layout wants it and nothing
# expected is missing, that desktop-file-validate and appstreamcli validate
# pass, that the desktop entry, the AppStream file and the icons name the same
# id and the installed programs, and that the installed program starts on the
# offscreen platform and prints its version. Prints every problem it finds;
# exits 1 if there was one.
set -uo pipefail

expected_env=$1 prefix=$2 source_dir=$3
# shellcheck source=/dev/null
. "$expected_env"
: "${version:?}" "${app_id:?}" "${files_url:?}" "${programs:?}"

problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
icons=share/icons/hicolor
# Sizes the hicolor theme has folders for; every desktop looks up 16 to 256.
hicolor_sizes=" 16 22 24 32 36 48 64 72 96 128 192 256 512 "
required_sizes="16 32 48 128 256"

# Width and height of a PNG from its IHDR chunk, as "WxH".
png_size() {
    local w h
    [ "$(od -An -tx1 -j1 -N3 "$1" | tr -d ' \n')" = 504e47 ] || return 1
    w=$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')
    h=$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')
    echo "${w}x$h"
}

# ---- every file in its place
cd "$prefix" || exit 1
mapfile -t files < <(find . \( -type f -o -type l \) -printf '%P\n' | sort)
for f in "${files[@]}"; do
    case "$f" in
    bin/*)
        [[ " $programs " == *" ${f#bin/} "* ]] || fail "unexpected program $f"
        [ -x "$f" ] || fail "$f is not executable"
        ;;
    "$desktop" | "$metainfo" | "$icons/scalable/apps/$app_id.svg") ;;
    "$icons"/*/apps/"$app_id.png")
        dir=${f#"$icons"/}
        dir=${dir%%/*}
        n=${dir%%x*}
        if [ "$dir" != "${n}x$n" ] || [[ "$hicolor_sizes" != *" $n "* ]]; then
            fail "$f: $dir is not a size folder of the hicolor theme"
        elif [ "$(png_size "$f")" != "$dir" ]; then
            fail "$f is $(png_size "$f" || echo "no PNG"), not $dir"
        fi
        ;;
    *) fail "unexpected file $f (not where the freedesktop layout puts it, or not named $app_id)" ;;
    esac
done
for p in $programs; do
    [ -e "bin/$p" ] || fail "missing bin/$p"
done
for f in "$desktop" "$metainfo" "$icons/scalable/apps/$app_id.svg"; do
    [ -e "$f" ] || fail "missing $f"
done
for n in $required_sizes; do
    [ -e "$icons/${n}x$n/apps/$app_id.png" ] || fail "missing $icons/${n}x$n/apps/$app_id.png"
done
[[ "$app_id" =~ ^[a-z][a-z0-9-]*(\.[A-Za-z][A-Za-z0-9_-]*){2,}$ ]] ||
    fail "$app_id is not a reverse-DNS id"

# ---- the desktop entry
if [ -e "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
    [ "$(key Icon)" = "$app_id" ] || fail "$desktop: Icon=$(key Icon), not $app_id"
    exec_program=$(key Exec | cut -d' ' -f1)
    [ -x "bin/$exec_program" ] || fail "$desktop: Exec names $exec_program, not an installed program"
    [ -z "$(key TryExec)" ] || [ -x "bin/$(key TryExec)" ] ||
        fail "$desktop: TryExec names $(key TryExec), not an installed program"
fi

# ---- the AppStream file
if [ -e "$metainfo" ]; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    out=$(appstreamcli validate-tree --no-net . 2>&1) || fail "appstreamcli validate-tree: $out"
    element() { sed -n "s:.*<$1>\(.*\)</${1%% *}>.*:\1:p" "$metainfo" | head -n 1; }
    [ "$(element id)" = "$app_id" ] || fail "$metainfo: id $(element id), not $app_id"
    [ "$(element 'launchable type="desktop-id"')" = "$app_id.desktop" ] ||
        fail "$metainfo: launches $(element 'launchable type="desktop-id"'), not $app_id.desktop"
    grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
        fail "$metainfo: no release $version with a date"
    shot=$(element 'image type="source"')
    case "$shot" in
    "$files_url"/*)
        [ -f "$source_dir/${shot#"$files_url"/}" ] ||
            fail "$metainfo: the screenshot $shot is no committed file (${shot#"$files_url"/})"
        ;;
    *) fail "$metainfo: the screenshot $shot is not under $files_url" ;;
    esac
    for p in $programs; do
        grep -q "<binary>$p</binary>" "$metainfo" || fail "$metainfo: does not provide $p"
    done
fi

# ---- the installed programs start and print their version
export QT_QPA_PLATFORM=offscreen
for p in $programs; do
    [ -x "bin/$p" ] || continue
    out=$(timeout 10 "bin/$p" --version 2>&1)
    rc=$?
    if [ "$rc" != 0 ] || [[ "$(head -n 1 <<<"$out")" != *" $version" ]]; then
        fail "bin/$p --version: exit $rc, printed: $out"
    fi
done
# Without arguments the editor opens its window and runs until it is closed.
if [ -x bin/quillmark ]; then
    timeout 3 bin/quillmark >/dev/null 2>&1
    rc=$?
    [ "$rc" = 124 ] || fail "bin/quillmark stopped with exit $rc right after starting"
fi

if ((problems)); then
    echo "check-tree.sh: $problems problems in $prefix" >&2
    exit 1
fi
echo "check-tree.sh: $prefix is complete and in place (${#files[@]} files)"
