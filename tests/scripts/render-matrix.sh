#!/usr/bin/env bash
# Renders every style at 44.1, 48 and 96 kHz through a build's VST3 and LV2 and lists the files'
# SHA-256 sums in OUT/SHA256SUMS: two machines gave the same samples when their lists are equal.
# Usage: tests/scripts/render-matrix.sh BUILD_DIR OUT [RENDER_TOOL]    (a Release build; the tool, the
#        build's own unless another build's is given: the host changes nothing the plug-in plays)
set -euo pipefail

artefacts="$1/ORVANT_artefacts/Release"
out="$2"
render="${3:-$artefacts/orvant-render}"
mkdir -p "$out"

for bundle in VST3/ORVANT.vst3 LV2/ORVANT.lv2; do
    format="${bundle##*.}"
    for style in Canyon Cathedral Inferno; do
        for rate in 44100 48000 96000; do
            ORVANT_ANNOUNCEMENTS_SERVER=http://127.0.0.1:9 "$render" --plugin "$artefacts/$bundle" \
                --style "$style" --rate "$rate" --tail 6 --depth 0.6 noise:0.5 "$out/$format-$style-$rate.wav" > /dev/null
        done
    done
done
(cd "$out" && sha256sum -- *.wav > SHA256SUMS)
