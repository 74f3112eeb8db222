#!/usr/bin/env bash
# Puts ORVANT's CPU cost next to a reverb users compare it with. The same 60 s of stereo pink noise
# at 48 kHz goes through each style of the built ORVANT VST3 and through Dragonfly Hall (Debian's
# dragonfly-reverb-lv2, at its defaults) in one host, the render tool, which counts only the
# time spent inside each plug-in's processBlock. The plug-ins take turns, round
# after round, so drifts in the machine's speed fall on all of them alike; each one's best round is
# reported as a real-time factor and as its cost relative to Dragonfly Hall.
# usage: bench/peer-compare.sh [BUILD_DIR] [ROUNDS] [BLOCK]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
rounds="${2:-3}"
block="${3:-512}"
seconds=60
rate=48000

tool="$build_dir/ORVANT_artefacts/Release/orvant-render"
orvant="$build_dir/ORVANT_artefacts/Release/VST3/ORVANT.vst3"
dragonfly="/usr/lib/lv2/DragonflyHallReverb.lv2"

[ -x "$tool" ] || { echo "peer-compare: build the render tool first ($tool)"; exit 1; }
[ -d "$orvant" ] || { echo "peer-compare: build the VST3 first ($orvant)"; exit 1; }
[ -d "$dragonfly" ] || { echo "peer-compare: Dragonfly Hall not installed (apt-get install dragonfly-reverb-lv2)"; exit 1; }
command -v sox > /dev/null || { echo "peer-compare: sox is needed for the pink noise"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sox -n -r "$rate" -c 2 -b 32 -e floating-point "$work/pink.wav" synth "$seconds" pinknoise vol 0.5

declare -A best=()
names=("Dragonfly Hall" "ORVANT Canyon" "ORVANT Cathedral" "ORVANT Inferno")

run_one() # NAME -> prints the real-time factor
{
    local args=()
    case "$1" in
        "Dragonfly Hall") args=(--plugin "$dragonfly") ;;
        "ORVANT Canyon") args=(--plugin "$orvant" --style Canyon) ;;
        "ORVANT Cathedral") args=(--plugin "$orvant" --style Cathedral) ;;
        "ORVANT Inferno") args=(--plugin "$orvant" --style Inferno) ;;
    esac
    "$tool" "$work/pink.wav" "$work/out.wav" --block "$block" --tail 0 --time "${args[@]}" \
        | sed -n 's/.*, \([0-9.]*\)x real time$/\1/p'
}

for ((round = 1; round <= rounds; ++round)); do
    for name in "${names[@]}"; do
        factor="$(run_one "$name")"
        [ -n "$factor" ] || { echo "peer-compare: no timing from $name"; exit 1; }
        echo "round $round: $name ${factor}x real time"
        if [ -z "${best[$name]:-}" ] || awk "BEGIN { exit !($factor > ${best[$name]}) }"; then
            best[$name]="$factor"
        fi
    done
done

echo
printf "%-18s %14s %22s\n" "Reverb" "x real time" "CPU vs Dragonfly Hall"
for name in "${names[@]}"; do
    printf "%-18s %14s %22s\n" "$name" "${best[$name]}" \
        "$(awk "BEGIN { printf \"%.2f\", ${best["Dragonfly Hall"]} / ${best[$name]} }")"
done
echo "(${seconds} s of stereo pink noise at ${rate} Hz, ${block}-sample blocks, best of ${rounds} rounds, one core)"
