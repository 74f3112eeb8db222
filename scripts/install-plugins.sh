#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the user's ~/.vst3 and ~/.lv2.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="${1:-$root/build}/ORVANT_artefacts/Release"

for kind in VST3:vst3 LV2:lv2; do
    folder="${kind%%:*}"; extension="${kind##*:}"
    mkdir -p "$HOME/.$extension"
    rm -rf "$HOME/.$extension/ORVANT.$extension"
    cp -R "$artefacts/$folder/ORVANT.$extension" "$HOME/.$extension/"
    echo "installed $HOME/.$extension/ORVANT.$extension"
done
