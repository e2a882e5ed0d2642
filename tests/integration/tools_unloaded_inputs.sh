#!/usr/bin/env bash
# No tool writes or replaces its output from an input that did not load: the render tool and the migrate tool's
# "--fxp" each exit non-zero with the system's text (never a catalogue key), and the output that was there before stays
# byte for byte. The inputs: an empty file, bytes that are no document, a document the product refuses as damaged, a
# legacy program that plays nothing and a file that is not there; for the render tool also input audio that does not
# load.
#   tools_unloaded_inputs.sh ARTEFACTS RENDER MIGRATE PRESET_BANK
set -uo pipefail

artefacts=$(realpath "$1")
render=$(realpath "$2")
migrate=$(realpath "$3")
preset_bank=$(realpath "$4")

# shellcheck source=tool_test_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_home.sh"

damaged_text="The preset data is damaged and could not be read."

# The inputs, each with the text its refusal must hold.
: > empty.xml
echo "no document" > junk.xml
# An XML state that declares entities, which the product refuses as damaged.
printf '<?xml version="1.0"?><!DOCTYPE <PluginState [<!ENTITY a "&b;&b;&b;">]>><PluginState x="&a;"/>%200s' "" > damaged.xml
# A legacy program record of the latest layout: its version twice, one byte of its first parameters, zeros.
python3 -c '
import sys
record = bytearray(104540)
record[0] = record[4] = 13
record[55] = 0x3f
sys.stdout.buffer.write(record)' > silent.dat
declare -A said=(
    [empty.xml]="The document is empty."
    [junk.xml]=""
    [damaged.xml]="$damaged_text"
    [silent.dat]=""
    [missing.xml]="missing.xml"
)

# The outputs that were there before.
cp "$preset_bank" mine.fxp
cp mine.fxp mine-before.fxp
sox -n -r 48000 -b 24 -c 2 in.wav synth 0.2 sine 440 gain -6
sox -n -r 48000 -b 24 -c 2 out.wav synth 0.1 sine 220 gain -12
cp out.wav out-before.wav

# refused WHAT TEXT OUTPUT BEFORE -- COMMAND...: the command exits non-zero, its standard error holds TEXT (when given)
# and no catalogue key, and OUTPUT is byte for byte BEFORE.
refused() {
    local what=$1 text=$2 output=$3 before=$4
    shift 5
    local code err
    timeout 120 "$@" > out.txt 2> err.txt
    code=$?
    err=$(cat err.txt)
    [ "$code" -ne 0 ] || fail "$what exits with 0"
    [ "$code" -ne 124 ] || fail "$what ran out of time"
    [ -s err.txt ] || fail "$what says nothing on standard error"
    [ -z "$text" ] || grep -qF -- "$text" <<<"$err" || fail "$what does not say \"$text\": $err"
    ! grep -qE "error[A-Z][A-Za-z]+|load[A-Z][A-Za-z]+" <<<"$err" || fail "$what prints a catalogue key: $err"
    cmp -s "$output" "$before" || fail "$what changed $output"
    cp "$before" "$output"
}

bundle="$artefacts/VST3/Kestrelon 3.vst3"
for input in empty.xml junk.xml damaged.xml silent.dat missing.xml; do
    refused "migrate --fxp from $input" "${said[$input]}" mine.fxp mine-before.fxp -- \
        "$migrate" --fxp mine.fxp "$input"
    refused "render with the preset $input" "${said[$input]}" out.wav out-before.wav -- \
        "$render" --preset "$input" "$bundle" in.wav out.wav
done

# Input audio that does not load.
: > empty.wav
echo "no audio" > junk.wav
for input in empty.wav junk.wav missing.wav; do
    refused "render of $input" "$input" out.wav out-before.wav -- "$render" "$bundle" "$input" out.wav
done

[ "$failures" -eq 0 ] && echo "no tool writes from an input that did not load"
exit $((failures > 0))
