#!/usr/bin/env bash
# Validates the built plug-ins from outside, as hosts load them: pluginval at strictness 10 on
# the VST3 and on the LV2, then Steinberg's validator on the VST3. Exits non-zero if any fails.
# Validators come from PLUGINVAL / VST3_VALIDATOR, else from ../shared/tools beside the checkout;
# a validator that cannot be found is reported as skipped, never as passed.
# Usage: tests/scripts/validate.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$root/build}"
artefacts="$build_dir/ORVANT_artefacts/Release"
vst3="$artefacts/VST3/ORVANT.vst3"
lv2="$artefacts/LV2/ORVANT.lv2"
lv2_uri="urn:zantori-audio:orvant"
logs="$build_dir/validation"
failures=0

# Prints the validator's path, or nothing when it cannot be found; never fails, so that a
# missing validator is reported as skipped rather than ending the script under set -e.
find_tool() # ENV_VALUE NAME
{
    if [ -n "$1" ]; then
        if [ -x "$1" ]; then
            echo "$1"
        else
            echo "validate: $1 is not an executable" >&2
        fi
        return 0
    fi
    local shared="$root/../shared/tools/$2"
    if [ -x "$shared" ]; then
        echo "$(cd "$(dirname "$shared")" && pwd)/$2"
    fi
    return 0
}

fail() { echo "validate: FAILED $*"; failures=$((failures + 1)); }

# pluginval reports the main buses' channel counts; with inactive buses its audio tests ran on
# zero channels and proved nothing, so a pass must also show a stereo input and output.
check_stereo_buses() # LOG
{
    if ! grep -q "Main bus num input channels: 2" "$1" || ! grep -q "Main bus num output channels: 2" "$1"; then
        fail "the audio tests did not run with 2 inputs and 2 outputs (see $1)"
    fi
}

# The plug-in asks a port on this machine where nothing listens for announcements: validation
# never reaches beyond the loopback address.
export ORVANT_ANNOUNCEMENTS_SERVER="${ORVANT_ANNOUNCEMENTS_SERVER:-http://127.0.0.1:9}"

run_pluginval() # NAME TARGET LOG [extra env]
{
    local name="$1" target="$2" log="$3"
    shift 3
    echo "validate: pluginval (strictness 10) on the $name"
    if env "$@" xvfb-run -a "$pluginval" --strictness-level 10 --timeout-ms 600000 \
            --validate "$target" > "$log" 2>&1 \
        && grep -q "Completed tests in pluginval / Fuzz parameters" "$log" \
        && ! grep -q -i "^!!!\|failed" "$log"; then
        echo "validate: pluginval passed on the $name"
    else
        tail -n 40 "$log"
        fail "pluginval on the $name (log: $log)"
    fi
    check_stereo_buses "$log"
}

[ -d "$vst3" ] && [ -d "$lv2" ] || { echo "validate: build the plug-ins first ($artefacts)"; exit 1; }
mkdir -p "$logs"

pluginval="$(find_tool "${PLUGINVAL:-}" pluginval)"
vst3_validator="$(find_tool "${VST3_VALIDATOR:-}" vst3-validator)"

# The prebuilt pluginval links Debian 12's libraries; on another release, a folder holding those it
# lacks (ORVANT_VALIDATOR_LIBRARIES) lets it load, and without them it is skipped, not failed.
if [ -n "$pluginval" ] && [ -n "${ORVANT_VALIDATOR_LIBRARIES:-}" ]; then
    export LD_LIBRARY_PATH="$ORVANT_VALIDATOR_LIBRARIES${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
unresolved="$( [ -n "$pluginval" ] && ldd "$pluginval" 2>/dev/null | awk '/not found/ { printf "%s ", $1 }' || true)"

if [ -z "$pluginval" ]; then
    echo "validate: SKIPPED pluginval: not found (set PLUGINVAL or provide ../shared/tools/pluginval)"
elif [ -n "$unresolved" ]; then
    echo "validate: SKIPPED pluginval: this release lacks the libraries it was built with (${unresolved% }; see ORVANT_VALIDATOR_LIBRARIES)"
else
    run_pluginval VST3 "$vst3" "$logs/pluginval-vst3.log"

    # JUCE's LV2 host finds a plug-in by its URI in ~/.lv2 only, so it gets a home of its own.
    lv2_home="$(mktemp -d)"
    trap 'rm -rf "$lv2_home"' EXIT
    mkdir -p "$lv2_home/.lv2"
    cp -r "$lv2" "$lv2_home/.lv2/"
    run_pluginval LV2 "$lv2_uri" "$logs/pluginval-lv2.log" HOME="$lv2_home"
fi

if [ -z "$vst3_validator" ]; then
    echo "validate: SKIPPED Steinberg's VST3 validator: not found (set VST3_VALIDATOR or provide ../shared/tools/vst3-validator)"
else
    echo "validate: Steinberg's VST3 validator"
    log="$logs/vst3-validator.log"
    if "$vst3_validator" "$vst3" > "$log" 2>&1 && grep -q "Result: .* tests passed, 0 tests failed" "$log"; then
        echo "validate: VST3 validator passed: $(grep -o 'Result: .*' "$log" | tail -n 1)"
    else
        grep -i "failed\|error" "$log" | tail -n 20 || true
        fail "Steinberg's VST3 validator (log: $log)"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "validate: $failures failure(s)"
    exit 1
fi
echo "validate: all validators that ran passed"
