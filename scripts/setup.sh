#!/usr/bin/env bash
# Installs the Debian packages ORVANT needs: what building and rendering need, and with --tests
# also what the tests run (the test framework, sanitizers, X server, LV2 tools, Ardour, the reverb
# the benchmarks compare against).
# Idempotent: when everything is present it only checks and returns.
# Usage: scripts/setup.sh [--tests]
set -euo pipefail

# Debian 12 and 13 name some packages differently: the web view JUCE's headers expect, clang's
# sanitizer runtime, and JACK's command-line tools (part of jackd2 on 12). On Debian 12 the tests
# also make a Debian 13 root (debootstrap).
. /etc/os-release
case "${VERSION_CODENAME:-}" in
    bookworm) webkit=libwebkit2gtk-4.0-dev clang_runtime=libclang-rt-14-dev release_tools=debootstrap ;;
    trixie)   webkit=libwebkit2gtk-4.1-dev clang_runtime=libclang-rt-19-dev release_tools=jack-example-tools ;;
    *) echo "setup: Debian 12 (bookworm) or 13 (trixie) expected, found ${PRETTY_NAME:-an unknown system}" >&2; exit 1 ;;
esac

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source juce-tools lv2-dev
    libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
    libgl-dev libgtk-3-dev "$webkit" libjpeg-dev libpng-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
    libflac-dev libvorbis-dev zlib1g-dev
    sox python3
    fonts-liberation2 fonts-lato fonts-dejavu-core fontconfig
)

test_packages=(
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils x11-apps xdotool openbox   # a desktop like a user's: an X server, a window manager, pictures of it
    lilv-utils sordi liblilv-dev valgrind
    lintian                  # Debian's checks of the package
    clang "$clang_runtime" clang-format
    gdb                      # the Ardour suite's backtraces of a crashed Ardour
    ardour jalv jackd2       # real hosts: Ardour headless, jalv the LV2 reference host on JACK's dummy driver
    dragonfly-reverb-lv2 calf-plugins   # the reverbs bench/peer-compare.sh measures ORVANT against
    $release_tools
)

case "${1:-}" in
    --tests) packages+=("${test_packages[@]}") ;;
    "") ;;
    *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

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

# apt and dpkg narrate every package; their log is shown only when something fails.
log="$(mktemp -t orvant-setup.XXXXXX.log)"
if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
    cat "$log"
    echo "setup: FAILED to install packages (log: $log)"
    exit 1
fi
rm -f "$log"
echo "setup: installed ${#missing[@]} package(s)"
