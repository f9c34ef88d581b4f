#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the benchmarks need
# and this Debian 12 machine does not have yet. Run as root.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libtomlplusplus-dev
    libbenchmark-dev
    librsvg2-bin desktop-file-utils appstream dpkg-dev file
    fonts-dejavu-core patch php-cli
    libzip-dev pkg-config unzip
    xvfb xauth xdotool strace qt6-qpa-plugins
    python3
    neovim pre-commit git python3-yaml
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
