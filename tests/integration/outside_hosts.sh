#!/usr/bin/env bash
# Checks the built bundles with tools from outside the project:
#   lv2ls/lv2info must find the LV2 with a stereo input and a stereo output,
#   and the render tool must process a WAV through the VST3 and the LV2
#   without changing its channels, rate or length; given a factory preset (as
#   scripts/run's demo is) it must sound that preset, the same in both formats,
#   and refuse a file that is no state document.
# Usage: outside_hosts.sh <artefacts dir> <render tool> <check: lv2|render> [<preset archive> <preset name>]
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

    # A render keeps levels above full scale as the plug-in gives them (its output is a float WAV): material peaking
    # at 2.0 (+6 dBFS) passes the plain plug-in at that level, where an integer file would clip it at 1.0 unsaid.
    python3 - "$scratch/overs.wav" << 'EOF_WAV'
import math, struct, sys
rate, frames = 48000, 24000
samples = b"".join(struct.pack("<ff", 2.0 * math.sin(2 * math.pi * 220 * i / rate), 2.0 * math.sin(2 * math.pi * 330 * i / rate))
                   for i in range(frames))
fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * 8, 8, 32)
body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF_WAV
    for format in vst3 lv2; do
        if [ "$format" = vst3 ]; then bundle="$artefacts/VST3/Kestrelon 3.vst3"; else bundle="$artefacts/LV2/Kestrelon 3.lv2"; fi
        "$render" "$bundle" "$scratch/overs.wav" "$scratch/overs-$format.wav" > /dev/null
        peak=$(PYTHONPATH="$(dirname "$0")" python3 - "$scratch/overs-$format.wav" << 'EOF_PEAK'
import sys
import wav_samples
encoding, _, samples = wav_samples.read(sys.argv[1])
if encoding != (3, 32):
    sys.exit("not a 32-bit float WAV: format %s" % (encoding,))
print(max(abs(value) for value in samples))
EOF_PEAK
        ) || { echo "$bundle: $peak"; exit 1; }
        awk -v p="$peak" 'BEGIN { exit !(p > 1.9 && p < 2.1) }' ||
            { echo "$bundle renders material peaking at 2.0 with a peak of $peak"; exit 1; }
    done
    echo "render: levels above full scale come out as the plug-in gives them (peak 2.0 in, $peak out)"

    if [ $# -ge 5 ]; then
        preset="$scratch/$5"
        "$(dirname "$0")/../../scripts/lib/factory-preset" "$4" "$5" "$preset"
        sox -n -r 48000 -b 24 -c 2 "$scratch/in.wav" synth 2 pluck C3 pluck E3 remix 1 2 gain -6
        "$render" "$artefacts/VST3/Kestrelon 3.vst3" "$scratch/in.wav" "$scratch/plain.wav" > /dev/null
        for format in vst3 lv2; do
            if [ "$format" = vst3 ]; then bundle="$artefacts/VST3/Kestrelon 3.vst3"; else bundle="$artefacts/LV2/Kestrelon 3.lv2"; fi
            "$render" --preset "$preset" "$bundle" "$scratch/in.wav" "$scratch/preset-$format.wav" > /dev/null
        done
        # The preset's sound differs from the plain plug-in's by at least a third of the input's level...
        rms() { sox "$@" -n stat 2>&1 | awk '/RMS *amplitude/ { print $3 }'; }
        input_rms=$(rms "$scratch/plain.wav")
        changed=$(rms -m -v 1 "$scratch/preset-vst3.wav" -v -1 "$scratch/plain.wav")
        awk -v c="$changed" -v i="$input_rms" 'BEGIN { exit !(c > i / 3) }' ||
            { echo "the preset \"$5\" changes the sound only by $changed RMS (input $input_rms)"; exit 1; }
        # ...the same in both formats...
        difference=$(sox -m -v 1 "$scratch/preset-vst3.wav" -v -1 "$scratch/preset-lv2.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
        awk -v d="$difference" 'BEGIN { exit !(d < 0.0001) }' ||
            { echo "through the preset the LV2 render differs from the VST3 render by $difference"; exit 1; }
        # ...and a file that is no state document is refused before anything is written.
        echo "no document" > "$scratch/junk.fxp"
        if "$render" --preset "$scratch/junk.fxp" "$artefacts/VST3/Kestrelon 3.vst3" "$scratch/in.wav" "$scratch/junk.wav" 2> "$scratch/junk.txt"; then
            echo "a junk preset was taken"; exit 1
        fi
        grep -q "no state document" "$scratch/junk.txt" || { echo "a junk preset is refused without saying why"; exit 1; }
        [ ! -e "$scratch/junk.wav" ] || { echo "a junk preset still wrote a render"; exit 1; }
        echo "render: the preset \"$5\" changes the sound by $changed RMS (input $input_rms), the same in VST3 and LV2"
    fi
    ;;
*)
    echo "unknown check $check"; exit 2 ;;
esac
