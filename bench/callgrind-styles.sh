#!/usr/bin/env bash
# Instructions per second of audio, per style: the exact and repeatable side of the plug-in's cost.
# The render tool hosts the built VST3 under callgrind, which counts only what runs inside the
# processor's processBlock (the host, the file and the plug-in's loading are left out).
# usage: bench/callgrind-styles.sh [BUILD_DIR] [SECONDS] [BLOCK]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
seconds="${2:-2}"
block="${3:-512}"
rate=48000

tool="$build_dir/ORVANT_artefacts/Release/orvant-render"
plugin="$build_dir/ORVANT_artefacts/Release/VST3/ORVANT.vst3"

[ -x "$tool" ] || { echo "callgrind-styles: build the render tool first ($tool)"; exit 1; }
command -v valgrind > /dev/null || { echo "callgrind-styles: valgrind is needed"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf "%-10s %26s\n" "Style" "M instructions / audio s"
for style in Canyon Cathedral Inferno; do
    valgrind --tool=callgrind --callgrind-out-file="$work/$style.out" \
        --toggle-collect='orvant::ORVANTAudioProcessor::processBlock*' \
        "$tool" "noise:$seconds" "$work/out.wav" --rate "$rate" --block "$block" --tail 0 \
        --plugin "$plugin" --style "$style" > /dev/null 2> "$work/$style.log"
    instructions="$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$work/$style.out")"
    printf "%-10s %26s\n" "$style" "$(awk "BEGIN { printf \"%.1f\", $instructions / $seconds / 1e6 }")"
done
echo "(${seconds} s of white noise at ${rate} Hz, ${block}-sample blocks)"
