#!/usr/bin/env bash
# A fresh home full of hostile files must not keep the plug-in from loading in a host: every favourite wave slot, the
# shared wave clipboard, the preferences and a texts file hold 200,000 "[" (JSON nesting that a recursive parser
# cannot survive), one favourite is a named pipe that nobody writes to (opening it would wait for ever), and the render
# tool must still process a WAV through the VST3 and the LV2 in that home. The refused favourite and clipboard files
# stay as they were: skipped, never deleted or rewritten.
# Usage: hostile_home.sh <artefacts dir> <render tool>
set -euo pipefail

artefacts=$(cd "$1" && pwd)
render="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

sox -n -r 48000 -b 24 -c 2 "$scratch/in.wav" synth 0.5 sine 220 sine 330 gain -6
vst3="$artefacts/VST3/Kestrelon 3.vst3"
lv2="$artefacts/LV2/Kestrelon 3.lv2"

# A first start in the fresh home makes the product's folders (one favourites folder per module).
"$render" "$vst3" "$scratch/in.wav" "$scratch/first.wav" 300 > /dev/null

product="$XDG_CONFIG_HOME/Brellinox/Kestrelon 3"
[ -d "$product/favoriteWaves" ] || { echo "no favourites folder under $product"; exit 1; }
head -c 200000 /dev/zero | tr '\0' '[' > "$scratch/hostile"
folders=0
for folder in "$product/favoriteWaves"/*/; do
    for slot in 1 2 3 4 5 6 7 8 9; do
        cp "$scratch/hostile" "$folder/Wave$slot.json"
    done
    folders=$((folders + 1))
done
[ "$folders" -gt 0 ] || { echo "no module favourites folders"; exit 1; }
pipe="${folder}Wave9.json"
rm "$pipe"
mkfifo "$pipe"
cp "$scratch/hostile" "$XDG_CONFIG_HOME/Brellinox/WaveClipboard.json"
cp "$scratch/hostile" "$product/texts.txt"
find "$XDG_CONFIG_HOME" -name '*.settings' -exec cp "$scratch/hostile" {} \;

for bundle in "$vst3" "$lv2"; do
    "$render" "$bundle" "$scratch/in.wav" "$scratch/out.wav" 300 > /dev/null \
        || { echo "$bundle did not load or render in a home with hostile files"; exit 1; }
    [ "$(soxi -s "$scratch/in.wav")" = "$(soxi -s "$scratch/out.wav")" ] || { echo "$bundle: wrong length"; exit 1; }
done

[ -p "$pipe" ] || { echo "$pipe was replaced or removed"; exit 1; }
for file in "$product/favoriteWaves"/*/Wave*.json "$XDG_CONFIG_HOME/Brellinox/WaveClipboard.json"; do
    [ -p "$file" ] && continue
    cmp -s "$scratch/hostile" "$file" || { echo "$file was changed or removed"; exit 1; }
done
echo "hostile home: $folders favourites folders (one a pipe), the clipboard, preferences and texts refused; VST3 and LV2 render"
