#!/usr/bin/env bash
# Checks the built bundles with tools from outside the project:
#   lv2ls/lv2info must find the LV2 with a stereo input and a stereo output,
#   and the render tool must process a WAV through the VST3 and the LV2
#   without changing its channels, rate or length.
# Usage: outside_hosts.sh <artefacts dir> <render tool> <check: lv2|render>
set -euo pipefail

artefacts=$(cd "$1" && pwd)
render="$2"
check="$3"
uri="https://brellinox.com/plugins/kestrelon3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case "$check" in
lv2)
    export LV2_PATH="$artefacts/LV2"
    lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
    lv2info "$uri" > "$scratch/info.txt"
    grep -q "Name: *Kestrelon 3" "$scratch/info.txt" || { echo "lv2info: wrong name"; exit 1; }
    count() { awk -v want="$1" '
        /^\tPort [0-9]+:/ { if (audio && dir == want) n++; audio = 0; dir = "" }
        /AudioPort/ { audio = 1 }
        /InputPort/ { dir = "in" }
        /OutputPort/ { dir = "out" }
        END { if (audio && dir == want) n++; print n + 0 }' "$scratch/info.txt"; }
    inputs=$(count in)
    outputs=$(count out)
    [ "$inputs" = 2 ] && [ "$outputs" = 2 ] || { echo "lv2info: $inputs audio inputs, $outputs audio outputs"; exit 1; }
    echo "lv2info: Kestrelon 3 with 2 audio inputs and 2 audio outputs"
    ;;
render)
    for rate in 44100 96000; do
        sox -n -r "$rate" -b 24 -c 2 "$scratch/in.wav" synth 1.37 sine 220 sine 330 gain -6
        for format in vst3 lv2; do
            if [ "$format" = vst3 ]; then bundle="$artefacts/VST3/Kestrelon 3.vst3"; else bundle="$artefacts/LV2/Kestrelon 3.lv2"; fi
            "$render" "$bundle" "$scratch/in.wav" "$scratch/out-$format.wav" 300 > /dev/null
            want="$(soxi -c "$scratch/in.wav") $(soxi -r "$scratch/in.wav") $(soxi -s "$scratch/in.wav")"
            got="$(soxi -c "$scratch/out-$format.wav") $(soxi -r "$scratch/out-$format.wav") $(soxi -s "$scratch/out-$format.wav")"
            [ "$want" = "$got" ] || { echo "$bundle at $rate Hz: expected $want, got $got"; exit 1; }
        done
        # Both formats run the same plug-in: their renders are the same sound (other LV2 plug-ins installed on the
        # machine must not be picked instead).
        difference=$(sox -m -v 1 "$scratch/out-vst3.wav" -v -1 "$scratch/out-lv2.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
        awk -v d="$difference" 'BEGIN { exit !(d < 0.0001) }' || { echo "at $rate Hz the LV2 render differs from the VST3 render by $difference"; exit 1; }
    done
    echo "render: VST3 and LV2 keep channels, rate and length and render the same sound"
    ;;
*)
    echo "unknown check $check"; exit 2 ;;
esac
