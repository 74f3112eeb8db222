#!/usr/bin/env bash
# Command two: sets the machine up, builds everything and runs every test: the suites, the
# validators on the built plug-ins, the package, the thread-safety tests under ThreadSanitizer, and the
# sanitizer pass with short fuzzing runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"

bash "$root/scripts/setup.sh" --tests
bash "$root/tests/scripts/check-format.sh"
bash "$root/scripts/build.sh" "$build_dir" -DORVANT_BUILD_TESTS=ON -DORVANT_BUILD_BENCHMARKS=ON

(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --output-junit ctest-results.xml)
bash "$root/tests/scripts/kernel-forms.sh" "$build_dir/ctest-results.xml"

bash "$root/tests/scripts/validate.sh" "$build_dir"

# The Debian package of the build just tested: lintian, then installed for real, found by hosts
# with no paths given, rendering, and purged.
bash "$root/scripts/package.sh" "$build_dir"
python3 "$root/tests/hosts/package/package_test.py" --dist "$root/dist" --build-dir "$build_dir"

# The samples of every style and rate, for the other release to match byte for byte.
bash "$root/tests/scripts/render-matrix.sh" "$build_dir" "$build_dir/renders"

configure() # DIR [CMake arguments...]
{
    local dir="$1"
    shift
    mkdir -p "$dir"
    cmake -S "$root" -B "$dir" -G Ninja -DORVANT_BUILD_BENCHMARKS=OFF "$@" > "$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log"; exit 1; }
}

# The thread-safety tests alone under ThreadSanitizer.
tsan_dir="$root/build-tsan"
configure "$tsan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANT_TSAN=ON
cmake --build "$tsan_dir" --target orvant_thread_tests orvant_lv2_ui_tests --parallel "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$tsan_dir/tests/orvant_thread_tests"
# The LV2 client's threads as a host runs them: its audio thread, the window's, the plug-in's own.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ORVANT_ANNOUNCEMENTS_SERVER=http://127.0.0.1:9 \
    xvfb-run -a -s "-screen 0 3840x2400x24 -noreset" "$tsan_dir/tests/orvant_lv2_ui_tests"

# The plug-in once more with the announcements compiled out, as packagers build it: it must build,
# link no HTTP client and hold none of the feature's code.
quiet_dir="$root/build-no-announcements"
configure "$quiet_dir" -DCMAKE_BUILD_TYPE=Release -DORVANT_BUILD_TESTS=OFF -DORVANT_ANNOUNCEMENTS=OFF
cmake --build "$quiet_dir" --target ORVANT_VST3 --parallel "$(nproc)"
bash "$root/tests/scripts/check-no-announcements.sh" "$quiet_dir/ORVANT_artefacts/Release/VST3/ORVANT.vst3/Contents/x86_64-linux/ORVANT.so"

# The sanitizer pass. On Debian 12 with Debian 13 to follow, its suites run there, under JUCE 8
# and clang 19, and only the fuzzers run here too; otherwise all of it runs here.
. /etc/os-release
debian13=no
if [ "$VERSION_CODENAME" = bookworm ] && [ "${ORVANT_SKIP_DEBIAN13:-0}" != 1 ]; then
    debian13=yes
fi

if [ "$debian13" = yes ]; then
    bash "$root/tests/scripts/sanitizers.sh" "$root/build-sanitizers" --fuzzers-only
    # The same sources on Debian 13 (a root of its own, made here and kept).
    bash "$root/tests/scripts/debian13.sh" "$build_dir"
else
    bash "$root/tests/scripts/sanitizers.sh" "$root/build-sanitizers"
fi
