#!/usr/bin/env bash
# Renders README's demo (scripts/lib/demo-render: a held chord through the factory preset "Filter Sweep") through the
# built VST3 with the render tool, and checks it with scripts/lib/demo-check as scripts/run does: the preset must be
# heard. The check itself must refuse what is not a render of the demo or lets no moving preset be heard: silence, the
# input 7 dB down, the input itself, the input through a static low-pass, white noise in place of the render, and the
# render cut to 2.5 s.
# Usage: demo_check.sh <source dir> <artefacts dir> <render tool>
set -euo pipefail

root=$(cd "$1" && pwd)
artefacts=$(cd "$2" && pwd)
render="$3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

input="$scratch/demo-input.wav"
output="$scratch/demo-output.wav"
"$root/scripts/lib/demo-render" "$render" "$artefacts/VST3/Kestrelon 3.vst3" "$input" "$output" > "$scratch/render.log" 2>&1 \
    || { cat "$scratch/render.log"; echo "the demo did not render"; exit 1; }
if ! "$root/scripts/lib/demo-check" "$input" "$output"; then
    echo "the demo's preset is not heard"
    exit 1
fi

sox "$input" "$scratch/silence.wav" vol 0
sox "$input" "$scratch/quieter.wav" vol -7dB
sox "$input" "$scratch/low-passed.wav" lowpass 1000
sox -n -r 48000 -b 24 -c 2 "$scratch/noise.wav" synth 8 whitenoise gain -n -20
sox "$output" "$scratch/cut.wav" trim 0 2.5
for refused in silence quieter low-passed noise cut; do
    if "$root/scripts/lib/demo-check" "$input" "$scratch/$refused.wav" > "$scratch/check.log" 2>&1; then
        cat "$scratch/check.log"
        echo "demo-check passed $refused"
        exit 1
    fi
done
if "$root/scripts/lib/demo-check" "$input" "$input" > "$scratch/check.log" 2>&1; then
    cat "$scratch/check.log"
    echo "demo-check passed the input itself"
    exit 1
fi
"$root/scripts/lib/demo-check" "$input" "$scratch/cut.wav" > "$scratch/check.log" 2>&1 || true
grep -q "is not the render of the whole input" "$scratch/check.log" \
    || { cat "$scratch/check.log"; echo "demo-check did not refuse the cut render for its length"; exit 1; }
echo "demo-check refuses silence, a plain gain, the input itself, a static low-pass, noise and a cut render"
