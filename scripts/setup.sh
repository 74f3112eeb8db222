#!/usr/bin/env bash
# Installs every Debian package the build, the tools and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source juce-tools lv2-dev
    libasound2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
    libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev libjpeg-dev libpng-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libflac-dev libvorbis-dev zlib1g-dev
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils lilv-utils sordi liblilv-dev sox valgrind python3
    clang libclang-rt-14-dev
    dragonfly-reverb-lv2    # the reverb bench/peer-compare.sh measures ORVANT against
    fonts-liberation2 fonts-lato fonts-dejavu-core fontconfig
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
