#!/usr/bin/env bash
# Builds ORVANT's Debian package and a .tar.gz of the same tree into dist/: from a clean build of
# its own, or from BUILD_DIR when one is given (the test command packages the build it tested).
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$root/dist"

bash "$root/scripts/setup.sh"

if [ $# -gt 0 ]; then
    build_dir="$(cd "$1" && pwd)"
else
    build_dir="$root/build-package"
    rm -rf "$build_dir"
    bash "$root/scripts/build.sh" "$build_dir" -DORVANT_BUILD_TESTS=OFF -DORVANT_BUILD_BENCHMARKS=OFF
fi

rm -rf "$dist"
mkdir -p "$dist"
(cd "$build_dir" && cpack -B "$dist" > "$build_dir/cpack.log" 2>&1) || { cat "$build_dir/cpack.log"; exit 1; }
rm -rf "$dist/_CPack_Packages"
ls -l "$dist"
