#!/usr/bin/env bash
# The second release the tests cover, from a Debian 12 machine: a Debian 13 root made with
# debootstrap from the machine's own package registry and kept for the next run, the clone
# mounted in it, and there (--inside) the README's set-up, a build with Debian 13's JUCE 8 and
# GCC 14, its suites with Ardour 8, its validators, both fuzzers built with clang 19, the Debian 12
# package installed with apt and found by hosts, and the Debian 12 build's renders made again by
# both builds, byte for byte.
# Usage: scripts/debian13.sh DEBIAN12_BUILD_DIR     (on Debian 12, as root)
#        scripts/debian13.sh --inside DEBIAN12_BUILD_DIR     (in the root, run by the first form)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
debian13="${ORVANT_DEBIAN13_ROOT:-/var/tmp/orvant-debian13}"
# Where the clone and the validators beside it appear in the root, as they stand beside each other here.
clone_inside=/src/orvant
tools_inside=/src/shared/tools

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

enter_root()
{
    trap release_all_mounts EXIT
    # Each bind made private before anything is mounted under it, so no mount or unmount in the
    # root reaches this machine's own /dev.
    mount -t proc proc "$debian13/proc"
    mount -t sysfs sysfs "$debian13/sys"
    mount --bind /dev "$debian13/dev" && mount --make-private "$debian13/dev"
    mount --bind /dev/pts "$debian13/dev/pts" && mount --make-private "$debian13/dev/pts"
    mkdir -p "$debian13$clone_inside" "$debian13$tools_inside" "$debian13/tmp"
    mount --bind "$root" "$debian13$clone_inside" && mount --make-private "$debian13$clone_inside"
    if [ -d "$root/../shared/tools" ]; then
        mount --bind "$root/../shared/tools" "$debian13$tools_inside" && mount --make-private "$debian13$tools_inside"
    fi
    cp /etc/resolv.conf "$debian13/etc/resolv.conf"
    # The Debian 12 build, seen from inside through the clone (it must live in the clone).
    local relative="${debian12_build#"$root"/}"
    chroot "$debian13" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        bash "$clone_inside/scripts/debian13.sh" --inside "$clone_inside/$relative"
}

# -- inside the root ----------------------------------------------------------------------------

inside()
{
    local release="$root/build-debian13" fuzz="$root/build-debian13-fuzz"

    bash "$root/scripts/setup.sh" --tests
    stage "set up"

    # JUCE 8 with GCC 14: the plug-ins, tools and suites; the kernel forms and benchmarks stay on
    # Debian 12, where the same sources build them.
    bash "$root/scripts/build.sh" "$release" -DORVANT_BUILD_TESTS=ON -DORVANT_BUILD_BENCHMARKS=OFF \
        -DORVANT_KERNEL_FORM_TESTS=OFF
    stage "built with JUCE 8 and GCC 14"
    (cd "$release" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
    stage "suites passed, Ardour 8's among them"

    bash "$root/scripts/validate.sh" "$release"

    # The same samples whatever built the plug-in and whatever C library runs it.
    bash "$root/scripts/render-matrix.sh" "$release" "$release/renders"
    bash "$root/scripts/render-matrix.sh" "$debian12_build" "$release/renders-of-the-debian12-build"
    diff "$debian12_build/renders/SHA256SUMS" "$release/renders/SHA256SUMS"
    diff "$debian12_build/renders/SHA256SUMS" "$release/renders-of-the-debian12-build/SHA256SUMS"
    echo "debian13: 18 renders byte-identical from the Debian 12 and the Debian 13 build, on both releases"

    # The Debian 12 package as a Debian 13 user installs it.
    python3 "$root/tests/package/package_test.py" --dist "$root/dist"
    stage "the Debian 12 package works on Debian 13"

    # Both fuzzers under JUCE 8, built with clang 19 and its sanitizers.
    mkdir -p "$fuzz"
    cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DORVANT_BUILD_TESTS=ON -DORVANT_BUILD_BENCHMARKS=OFF \
        -DORVANT_SANITIZERS=ON -DORVANT_FUZZ=ON > "$fuzz/configure.log" 2>&1 || { cat "$fuzz/configure.log"; exit 1; }
    cmake --build "$fuzz" --target orvant_state_fuzzer orvant_announcement_fuzzer --parallel "$(nproc)"
    bash "$root/scripts/fuzz.sh" "$fuzz"
    stage "done"
}

started="$(date +%s)"
if [ "${1:-}" = "--inside" ]; then
    debian12_build="$2"
    inside
else
    debian12_build="$(cd "$1" && pwd)"
    case "$debian12_build" in
        "$root"/*) ;;
        *) echo "debian13: the Debian 12 build must be inside the clone ($root)" >&2; exit 2 ;;
    esac
    if [ "$(id -u)" -ne 0 ]; then
        echo "debian13: making and entering a root needs root" >&2
        exit 1
    fi
    make_root
    enter_root
fi
