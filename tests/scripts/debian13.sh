#!/usr/bin/env bash
# The second release the tests cover, from a Debian 12 machine: a Debian 13 root made with
# debootstrap from the machine's own package registry and kept for the next run, the clone mounted
# in it at its own path. There (--inside): the README's set-up; the sanitizer pass built with
# Debian 13's JUCE 8 and clang 19 (both fuzzers, the in-process suites); the plug-ins built with
# JUCE 8 and GCC 14, validated, and the Debian 12 build's renders made again by both builds, byte
# for byte; the Debian 12 build, as its package's users run it, in Ardour 8.12, jalv 1.6.8 and the
# Standalone; and the Debian 12 package installed with apt and found by hosts.
# Usage: tests/scripts/debian13.sh DEBIAN12_BUILD_DIR             (on Debian 12, as root)
#        tests/scripts/debian13.sh --inside DEBIAN12_BUILD_DIR    (in the root, run by the first form)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
debian13="${ORVANT_DEBIAN13_ROOT:-/var/tmp/orvant-debian13}"
# The clone appears in the root at its own path, where the Debian 12 build's absolute paths find
# its files; the validators beside it, beside it there too.
tools="$(dirname "$root")/shared/tools"

stage() # WHAT: reported with the seconds since the start
{
    echo "debian13: $1 ($(( $(date +%s) - started )) s)"
}

mounts_under() # DIR: the mount points under DIR, deepest first
{
    awk -v dir="$1/" 'index($2 "/", dir) == 1 { print $2 }' /proc/self/mounts | sort -r
}

release_all_mounts()
{
    local point
    for point in $(mounts_under "$debian13"); do
        umount "$point" 2>/dev/null || umount -l "$point"
    done
}

registry()
{
    # The machine's Debian mirror (deb822 or one-line sources), else Debian's own.
    local uri
    uri="$(grep -hoE '^URIs: *[^ ]+/debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 | sed 's/^URIs: *//')"
    [ -n "$uri" ] || uri="$(grep -hoE '^deb +[^ ]+/debian/? ' /etc/apt/sources.list 2>/dev/null | head -n 1 | awk '{ print $2 }')"
    echo "${uri:-http://deb.debian.org/debian}"
}

make_root()
{
    if [ -f "$debian13/.orvant-root-complete" ]; then
        stage "reusing the Debian 13 root in $debian13"
        return
    fi
    release_all_mounts
    if [ -n "$(mounts_under "$debian13")" ]; then
        echo "debian13: $debian13 still has mounts; not removing it" >&2
        exit 1
    fi
    rm -rf "$debian13"
    local log="$(dirname "$debian13")/orvant-debootstrap.log"
    if ! debootstrap --variant=minbase trixie "$debian13" "$(registry)" > "$log" 2>&1; then
        tail -n 40 "$log"
        echo "debian13: debootstrap FAILED (log: $log)" >&2
        exit 1
    fi
    touch "$debian13/.orvant-root-complete"
    stage "made a Debian 13 root in $debian13"
}

# The prebuilt pluginval links Debian 12's libFLAC.so.12, which Debian 13 no longer ships: the
# libraries it cannot find in the root are lent from this machine, in a folder of their own.
lent_libraries=/opt/orvant-validator-libraries
lend_validator_libraries()
{
    local pluginval="$tools/pluginval" library
    [ -x "$pluginval" ] || return 0
    rm -rf "$debian13$lent_libraries"
    mkdir -p "$debian13$lent_libraries"
    for library in $(chroot "$debian13" ldd "$pluginval" 2>/dev/null | awk '/not found/ { print $1 }'); do
        cp -L "$(ldd "$pluginval" | awk -v name="$library" '$1 == name { print $3 }')" "$debian13$lent_libraries/$library"
    done
}

enter_root()
{
    trap release_all_mounts EXIT
    # Each bind made private before anything is mounted under it, so no mount or unmount in the
    # root reaches this machine's own /dev.
    mount -t proc proc "$debian13/proc"
    mount -t sysfs sysfs "$debian13/sys"
    mount --bind /dev "$debian13/dev" && mount --make-private "$debian13/dev"
    mount --bind /dev/pts "$debian13/dev/pts" && mount --make-private "$debian13/dev/pts"
    mkdir -p "$debian13$root" "$debian13/tmp"
    mount --bind "$root" "$debian13$root" && mount --make-private "$debian13$root"
    if [ -d "$tools" ]; then
        mkdir -p "$debian13$tools"
        mount --bind "$tools" "$debian13$tools" && mount --make-private "$debian13$tools"
    fi
    cp /etc/resolv.conf "$debian13/etc/resolv.conf"
    lend_validator_libraries
    chroot "$debian13" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        ORVANT_VALIDATOR_LIBRARIES="$lent_libraries" \
        bash "$root/tests/scripts/debian13.sh" --inside "$debian12_build"
}

# -- inside the root ----------------------------------------------------------------------------

inside()
{
    local sanitized="$root/build-debian13-sanitizers" release="$root/build-debian13"

    bash "$root/scripts/setup.sh" --tests
    stage "set up"
    bash "$root/tests/scripts/check-format.sh"

    # JUCE 8 and clang 19 under the sanitizers: both fuzzers and the in-process suites.
    bash "$root/tests/scripts/sanitizers.sh" "$sanitized"
    stage "the sanitizer pass under JUCE 8 passed"

    # The plug-ins as a Debian 13 user builds them (JUCE 8, GCC 14), for the validators and the
    # renders (through the Debian 12 build's render tool: the host changes nothing the plug-in
    # plays): the same samples whatever built the plug-in and whatever C library runs it.
    mkdir -p "$release"
    cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANT_BUILD_TESTS=OFF \
        -DORVANT_BUILD_BENCHMARKS=OFF > "$release/configure.log" 2>&1 || { cat "$release/configure.log"; exit 1; }
    cmake --build "$release" --target ORVANT_VST3 ORVANT_LV2 --parallel "$(nproc)"
    bash "$root/tests/scripts/validate.sh" "$release"
    bash "$root/tests/scripts/render-matrix.sh" "$release" "$release/renders" "$debian12_build/ORVANT_artefacts/Release/orvant-render"
    bash "$root/tests/scripts/render-matrix.sh" "$debian12_build" "$release/renders-of-the-debian12-build"
    diff "$debian12_build/renders/SHA256SUMS" "$release/renders/SHA256SUMS"
    diff "$debian12_build/renders/SHA256SUMS" "$release/renders-of-the-debian12-build/SHA256SUMS"
    stage "validators passed; 18 renders byte-identical from the Debian 12 and the Debian 13 build, on both releases"

    # The Debian 12 build as its package's users on Debian 13 run it: in Ardour 8.12 (a project
    # reopened as saved, from headless sessions and from Ardour's own windows) and the Standalone
    # on JACK; jalv 1.6.8 through the package below (jalv.gtk3's desktop suite runs where the test
    # command runs on Debian 13 itself, kept out here for the hour).
    # The suites are run as CTest runs them on Debian 12, with this release's Python.
    local artefacts="$debian12_build/ORVANT_artefacts/Release"
    python3 "$root/tests/hosts/ardour_host_test.py" --format vst3 --bundle "$artefacts/VST3/ORVANT.vst3"
    python3 "$root/tests/hosts/ardour_host_test.py" --format lv2 --bundle "$artefacts/LV2/ORVANT.lv2"
    python3 "$root/tests/hosts/ardour_gui_test.py" --format vst3 --bundle "$artefacts/VST3/ORVANT.vst3"
    python3 "$root/tests/hosts/ardour_gui_test.py" --format lv2 --bundle "$artefacts/LV2/ORVANT.lv2"
    python3 "$root/tests/hosts/standalone_test.py" --app "$artefacts/Standalone/ORVANT"
    stage "Ardour 8 and the Standalone passed"

    # The Debian 12 package as a Debian 13 user installs it.
    python3 "$root/tests/hosts/package/package_test.py" --dist "$root/dist"
    stage "the Debian 12 package works on Debian 13"
}

started="$(date +%s)"
if [ "${1:-}" = "--inside" ]; then
    debian12_build="$2"
    inside
else
    debian12_build="$(cd "$1" && pwd)"
    case "$debian12_build" in
        "$root"/*) ;;
        *) echo "debian13: the Debian 12 build must be inside the clone ($root), which the root sees" >&2; exit 2 ;;
    esac
    if [ "$(id -u)" -ne 0 ]; then
        echo "debian13: making and entering a root needs root" >&2
        exit 1
    fi
    # One run at a time in the root: another's mounts are never taken down under it.
    mkdir -p "$(dirname "$debian13")"
    exec 9> "$debian13.lock"
    flock 9
    make_root
    enter_root
fi
