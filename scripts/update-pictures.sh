#!/usr/bin/env bash
# Draws the README's picture of the window again with a build's snapshot tool (the test suite
# checks that it is the one that build draws).
# Usage: scripts/update-pictures.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
snapshot="$build_dir/tools/snapshot/orvant-snapshot"
[ -x "$snapshot" ] || { echo "update-pictures: no snapshot tool in $build_dir (bash scripts/build.sh first)"; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$snapshot" "$scratch" > /dev/null
cp "$scratch/at-rest.png" "$root/docs/window-at-rest.png"
echo "update-pictures: docs/window-at-rest.png drawn by $snapshot"
