#!/usr/bin/env bash
# Command two: sets the machine up, builds everything and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build_dir" -DORVANT_BUILD_TESTS=ON -DORVANT_BUILD_BENCHMARKS=ON

cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
