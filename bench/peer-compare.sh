#!/usr/bin/env bash
# Puts ORVANT's CPU cost next to the reverbs users compare it with. The same 60 s of stereo pink
# noise at 48 kHz goes through each style of the built ORVANT VST3, through Dragonfly Hall (Debian's
# dragonfly-reverb-lv2) and through Calf Reverb (calf-plugins), both at their defaults, in one
# host, the render tool, which counts only the time spent inside each plug-in's processBlock. The
# plug-ins take turns, round after round, so drifts in the machine's speed fall on all of them
# alike; each one's best round is
# reported as a real-time factor and as its cost relative to Dragonfly Hall. Given several block
# sizes (BLOCKS, comma-separated: 512,64), each round runs every plug-in at each size in turn, so
# the sizes too are compared under the same drifts; each size gets its table, and every size after
# the first its change in speed against the first.
# usage: bench/peer-compare.sh [BUILD_DIR] [ROUNDS] [BLOCKS]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
rounds="${2:-3}"
IFS=, read -r -a blocks <<< "${3:-512}"
seconds=60
rate=48000

tool="$build_dir/ORVANT_artefacts/Release/orvant-render"
orvant="$build_dir/ORVANT_artefacts/Release/VST3/ORVANT.vst3"
dragonfly="/usr/lib/lv2/DragonflyHallReverb.lv2"
calf="/usr/lib/lv2/calf.lv2"
calf_reverb="http://calf.sourceforge.net/plugins/Reverb"

[ -x "$tool" ] || { echo "peer-compare: build the render tool first ($tool)"; exit 1; }
[ -d "$orvant" ] || { echo "peer-compare: build the VST3 first ($orvant)"; exit 1; }
[ -d "$dragonfly" ] || { echo "peer-compare: Dragonfly Hall not installed (apt-get install dragonfly-reverb-lv2)"; exit 1; }
[ -d "$calf" ] || { echo "peer-compare: Calf Reverb not installed (apt-get install calf-plugins)"; exit 1; }
command -v sox > /dev/null || { echo "peer-compare: sox is needed for the pink noise"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sox -n -r "$rate" -c 2 -b 32 -e floating-point "$work/pink.wav" synth "$seconds" pinknoise vol 0.5

declare -A best=()
names=("Dragonfly Hall" "Calf Reverb" "ORVANT Canyon" "ORVANT Cathedral" "ORVANT Inferno")

run_one() # NAME BLOCK -> prints the real-time factor
{
    local block="$2"
    local args=()
    case "$1" in
        "Dragonfly Hall") args=(--plugin "$dragonfly") ;;
        "Calf Reverb") args=(--plugin "$calf" --lv2-uri "$calf_reverb") ;;
        "ORVANT Canyon") args=(--plugin "$orvant" --style Canyon) ;;
        "ORVANT Cathedral") args=(--plugin "$orvant" --style Cathedral) ;;
        "ORVANT Inferno") args=(--plugin "$orvant" --style Inferno) ;;
    esac
    # lilv narrates every plug-in it finds in the system's folders: shown only when a run fails.
    "$tool" "$work/pink.wav" "$work/out.wav" --block "$block" --tail 0 --time "${args[@]}" 2> "$work/host.log" \
        | sed -n 's/.*, \([0-9.]*\)x real time$/\1/p'
}

for ((round = 1; round <= rounds; ++round)); do
    for block in "${blocks[@]}"; do
        for name in "${names[@]}"; do
            factor="$(run_one "$name" "$block")"
            [ -n "$factor" ] || { cat "$work/host.log"; echo "peer-compare: no timing from $name"; exit 1; }
            echo "round $round, $block-sample blocks: $name ${factor}x real time"
            key="$name@$block"
            if [ -z "${best[$key]:-}" ] || awk "BEGIN { exit !($factor > ${best[$key]}) }"; then
                best[$key]="$factor"
            fi
        done
    done
done

first="${blocks[0]}"
for block in "${blocks[@]}"; do
    echo
    if [ "$block" = "$first" ]; then
        printf "%-18s %14s %22s\n" "Reverb" "x real time" "CPU vs Dragonfly Hall"
    else
        printf "%-18s %14s %22s %20s\n" "Reverb" "x real time" "CPU vs Dragonfly Hall" "speed vs $first"
    fi
    hall="${best["Dragonfly Hall@$block"]}"
    for name in "${names[@]}"; do
        factor="${best["$name@$block"]}"
        line="$(printf "%-18s %14s %22s" "$name" "$factor" "$(awk "BEGIN { printf \"%.2f\", $hall / $factor }")")"
        if [ "$block" != "$first" ]; then
            line+="$(printf " %19s%%" "$(awk "BEGIN { printf \"%+.1f\", 100 * ($factor / ${best["$name@$first"]} - 1) }")")"
        fi
        echo "$line"
    done
    echo "(${seconds} s of stereo pink noise at ${rate} Hz, ${block}-sample blocks, best of ${rounds} rounds, one core)"
done
