#!/usr/bin/env bash
# The sanitizer pass: a clang build under AddressSanitizer and UndefinedBehaviorSanitizer, where
# the fuzzers (libFuzzer) share the build, then both fuzzers' fixed runs and, unless --fuzzers-only,
# the in-process suites and the LV2 client in its lilv host. The suites that drive the built
# bundles and tools from outside, the long decay measurements and the match against the reference
# forms run in the first pass only.
# Usage: tests/scripts/sanitizers.sh BUILD_DIR [--fuzzers-only] [more targets to build...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="$1"
shift
suites=yes
if [ "${1:-}" = "--fuzzers-only" ]; then
    suites=no
    shift
fi

targets=(orvant_state_fuzzer orvant_announcement_fuzzer "$@")
if [ "$suites" = yes ]; then
    targets+=(orvant_tests orvant_lv2_ui_tests)
fi

mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DORVANT_BUILD_BENCHMARKS=OFF -DORVANT_SANITIZERS=ON -DORVANT_FUZZ=ON \
    > "$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --target "${targets[@]}" --parallel "$(nproc)"

bash "$root/tests/scripts/fuzz.sh" "$build_dir"

if [ "$suites" = yes ]; then
    (cd "$build_dir" && LSAN_OPTIONS="suppressions=$root/tests/scripts/lsan.supp" \
        ctest --output-on-failure --parallel "$(nproc)" --timeout 900 \
            -E 'RenderTool|HostedEditor|Lv2Bundle|Lv2Host|Lv2Restore|ArtworkGenerator|ReadmePictures|DecayAtEveryRate|MatchesReference')
fi
