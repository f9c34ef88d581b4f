#!/usr/bin/env bash
# Fetches the real test data the corpus tests read, into ../shared beside the
# repository (or the folder given with --into): the readmes of corpus/, the
# forum trees of forum-src/ and the mod packages of mods/. Each comes from a
# public repository at a pinned commit, and is checked against the sha256 in
# scripts/test-data-pins.tsv (a file's own hash for a readme; for a tree or a
# package, the hash of its `sha256sum` listing, sorted by path) before it is
# put in place. Needs curl, tar and the internet.
#
#   bash scripts/fetch-test-data.sh              # fetch what is missing
#   bash scripts/fetch-test-data.sh --verify DIR # check a data folder against the pins
set -euo pipefail
cd "$(dirname "$0")/.."
pins=$PWD/scripts/test-data-pins.tsv
into=$PWD/../shared
verify=""
while (($#)); do
    case $1 in
    --into) into=$2; shift 2 ;;
    --verify) verify=$2; shift 2 ;;
    *) echo "usage: $0 [--into DIR] [--verify DIR]" >&2; exit 2 ;;
    esac
done

# The hash of a folder: of its files' sha256sum lines, in byte order of path.
folder_hash() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) |
        sha256sum | cut -d' ' -f1
}

place_of() { # kind name -> the path below the data folder
    case $1 in
    readme) echo "corpus/$2" ;;
    tree) echo "forum-src/$2" ;;
    mod) echo "mods/$2" ;;
    esac
}

hash_of() { # path
    if [ -d "$1" ]; then folder_hash "$1"; else sha256sum "$1" | cut -d' ' -f1; fi
}

if [ -n "$verify" ]; then
    bad=0 count=0
    while IFS=$'\t' read -r kind name _repo _commit _path sha _leave; do
        [ "$kind" = kind ] && continue
        count=$((count + 1))
        target="$verify/$(place_of "$kind" "$name")"
        if [ ! -e "$target" ]; then
            echo "missing: $target"; bad=$((bad + 1))
        elif [ "$(hash_of "$target")" != "$sha" ]; then
            echo "differs from its pin: $target"; bad=$((bad + 1))
        fi
    done <"$pins"
    echo "$((count - bad)) of $count pinned items match"
    [ "$bad" -eq 0 ]
    exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fetch_repo() { # repository commit -> folder of its files at that commit
    local dir="$work/$(echo "$1" | tr / +)-$2"
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir"
        curl -fsSL "https://codeload.github.com/$1/tar.gz/$2" | tar -xz -C "$dir" --strip-components=1
    fi
    echo "$dir"
}

fetched=0 failed=0
while IFS=$'\t' read -r kind name repo commit path sha leave; do
    [ "$kind" = kind ] && continue
    target="$into/$(place_of "$kind" "$name")"
    [ -e "$target" ] && continue
    mkdir -p "$(dirname "$target")"
    if [ "$kind" = readme ]; then
        curl -fsSL "https://raw.githubusercontent.com/$repo/$commit/$path" -o "$work/item"
    else
        src=$(fetch_repo "$repo" "$commit")/$path
        rm -rf "$work/item" && cp -a "$src" "$work/item"
        if [ "$leave" = images ]; then
            find "$work/item" -type f \( -iname '*.gif' -o -iname '*.png' -o -iname '*.jpg' \
                -o -iname '*.jpeg' -o -iname '*.ico' \) -delete
        elif [ "$leave" != - ]; then
            IFS=, read -ra patterns <<<"$leave"
            for p in "${patterns[@]}"; do find "$work/item" -maxdepth 1 -name "$p" -exec rm -rf {} +; done
        fi
    fi
    if [ "$(hash_of "$work/item")" != "$sha" ]; then
        echo "not placed, differs from its pin: $target ($repo at $commit)" >&2
        failed=$((failed + 1))
        rm -rf "$work/item"
        continue
    fi
    mv "$work/item" "$target"
    fetched=$((fetched + 1))
done <"$pins"
echo "fetched $fetched item(s) into $into; $failed refused"
[ "$failed" -eq 0 ]
