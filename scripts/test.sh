#!/usr/bin/env bash
# Command two: sets the machine up, builds everything and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build_dir" -DORVANT_BUILD_TESTS=ON -DORVANT_BUILD_BENCHMARKS=ON

(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# The in-process suites again under AddressSanitizer and UndefinedBehaviorSanitizer. The suites
# that run the built bundles and tools from outside need the full build above, not this one.
sanitizer_dir="$root/build-sanitizers"
mkdir -p "$sanitizer_dir"
cmake -S "$root" -B "$sanitizer_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANT_SANITIZERS=ON -DORVANT_BUILD_BENCHMARKS=OFF > "$sanitizer_dir/configure.log" 2>&1 \
    || { cat "$sanitizer_dir/configure.log"; exit 1; }
cmake --build "$sanitizer_dir" --target orvant_tests --parallel "$(nproc)"
(cd "$sanitizer_dir" && LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -E 'RenderTool|Lv2Bundle|ArtworkGenerator')
