#!/usr/bin/env bash
# Command one: sets the machine up, builds ORVANT and renders a demo through the built VST3.
# The dry input is a short plucked phrase made with sox; results land in demo/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
demo_dir="$root/demo"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build_dir" -DORVANT_BUILD_TESTS=OFF -DORVANT_BUILD_BENCHMARKS=OFF

mkdir -p "$demo_dir"
notes=(E3 B3 E4 G4 B4 E5)
parts=()
for note in "${notes[@]}"; do
    sox -n -r 48000 -b 24 -c 2 "$demo_dir/note-$note.wav" synth 0.4 pluck "$note" vol 0.4
    parts+=("$demo_dir/note-$note.wav")
done
sox "${parts[@]}" "$demo_dir/dry.wav" pad 0 0.5
rm -f "${parts[@]}"

render="$build_dir/ORVANT_artefacts/Release/orvant-render"

# A spectrogram of each render, so the tail and its colour show before anything is played.
spectrogram() # WAV TITLE
{
    sox "$1" -n spectrogram -x 900 -y 400 -z 100 -t "$2" -o "${1%.wav}.png"
}

for style in Canyon Cathedral Inferno; do
    "$render" "$demo_dir/dry.wav" "$demo_dir/wet-$style.wav" --style "$style" --mix 0.5 --tail 6
    spectrogram "$demo_dir/wet-$style.wav" "ORVANT $style: plucked phrase, Mix 50 %, the other values a fresh instance's"
    "$render" impulse "$demo_dir/impulse-response-$style.wav" --style "$style" --tail 20
    spectrogram "$demo_dir/impulse-response-$style.wav" "ORVANT $style: impulse response, Mix 100 %, the other values a fresh instance's"
done

echo "demo written to $demo_dir"
