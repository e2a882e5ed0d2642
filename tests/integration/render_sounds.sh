#!/usr/bin/env bash
# The render tool plays the factory presets' sounds as a host does: in a home whose library holds its sound files
# (installed as `kestrelon_library install-sounds` installs them), "Vinyl Dust" crackles on silence (its Noise
# follows the transport, which plays), and "Swelling Hall" differs from the same preset with its reverb off from the
# first second on (the responses are prepared before the first block). Before the sounds are installed the tool
# says which of them a preset names and lacks, on standard error, and renders all the same (exit code 0): "Vinyl
# Dust" without its crackle, "Swelling Hall" with the built-in hall in the place of its response. A response cut short
# and a name the library does not hold are named too, each with the built-in hall playing in its place, and the library
# tool advised only for the one it makes again.
# Usage: render_sounds.sh <artefacts dir> <render tool> <library tool> <migrate tool> <preset archive>
set -euo pipefail

artefacts=$(cd "$1" && pwd)
render="$2"
library="$3"
migrate="$4"
archive="$5"
factory_preset="$(dirname "$0")/../../scripts/lib/factory-preset"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
bundle="$artefacts/VST3/Kestrelon 3.vst3"

"$factory_preset" "$archive" "Vinyl Dust" "$scratch/vinyl.dat"
"$factory_preset" "$archive" "Swelling Hall" "$scratch/hall.dat"

rms() { sox "$@" -n stat 2>&1 | awk '/RMS *amplitude/ { print $3 }'; }
first_second_rms() { sox "$@" -n trim 0 1 stat 2>&1 | awk '/RMS *amplitude/ { print $3 }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

sox -n -r 48000 -b 24 -c 2 "$scratch/silence.wav" trim 0 4
sox -n -r 48000 -b 24 -c 2 "$scratch/in.wav" synth 3 pluck C3 pluck E3 remix 1 2 gain -6

# Without the library's sounds: each render names what it lacks and succeeds.
"$render" --preset "$scratch/vinyl.dat" "$bundle" "$scratch/silence.wav" "$scratch/bare-vinyl.wav" \
    > /dev/null 2> "$scratch/bare-vinyl.err" || { echo "the render without the sounds failed"; cat "$scratch/bare-vinyl.err"; exit 1; }
grep -q "00 Vinyl Crackle 1 48k.wav\" (no noise plays in its place)" "$scratch/bare-vinyl.err" ||
    { echo "the render does not say that Vinyl Dust's crackle is missing:"; cat "$scratch/bare-vinyl.err"; exit 1; }
"$render" --preset "$scratch/hall.dat" "$bundle" "$scratch/in.wav" "$scratch/bare-hall.wav" \
    > /dev/null 2> "$scratch/bare-hall.err" || { echo "the render without the sounds failed"; cat "$scratch/bare-hall.err"; exit 1; }
grep -q "10 Smooth Hall 1 r12.wav\" (the built-in hall plays in its place)" "$scratch/bare-hall.err" ||
    { echo "the render does not say that Swelling Hall's response is missing:"; cat "$scratch/bare-hall.err"; exit 1; }
echo "render without the sounds: $(cat "$scratch/bare-hall.err")"

"$library" install-sounds > /dev/null

# Four seconds of silence through "Vinyl Dust": the crackle alone; nothing is missing now.
"$render" --preset "$scratch/vinyl.dat" "$bundle" "$scratch/silence.wav" "$scratch/vinyl.wav" > /dev/null 2> "$scratch/vinyl.err"
! grep -q "not on this computer" "$scratch/vinyl.err" || { echo "installed sounds reported missing:"; cat "$scratch/vinyl.err"; exit 1; }
crackle=$(rms "$scratch/vinyl.wav")
above "$crackle" 0.0001 || { echo "\"Vinyl Dust\" renders silence (RMS $crackle) with its crackle installed"; exit 1; }
# The transport's tempo is the tool's: the render still crackles at another tempo.
"$render" --preset "$scratch/vinyl.dat" --tempo 90 "$bundle" "$scratch/silence.wav" "$scratch/vinyl-90.wav" > /dev/null
crackle_90=$(rms "$scratch/vinyl-90.wav")
above "$crackle_90" 0.0001 || { echo "\"Vinyl Dust\" at 90 BPM renders silence (RMS $crackle_90)"; exit 1; }
echo "render: \"Vinyl Dust\" crackles on silence at RMS $crackle (120 BPM) and $crackle_90 (90 BPM)"

# "Swelling Hall" against the same document with every band's response "Off".
"$migrate" "$scratch/hall.dat" > "$scratch/hall.xml"
off="01 HALL/00 Standard/00 Off 0.generated"
python3 - "$scratch/hall.xml" "$scratch/hall-off.xml" "$off" << 'EOF'
import sys
import xml.etree.ElementTree as tree
document = tree.parse(sys.argv[1])
changed = 0
for element in document.iter():
    if element.get("id") == "impulseResponseFile" or element.tag == "impulseResponseFile":
        for key in ("value", "val"):
            if key in element.attrib:
                element.set(key, sys.argv[3])
                changed += 1
if changed == 0:
    sys.exit("no impulse response file in the document")
document.write(sys.argv[2], xml_declaration=True, encoding="UTF-8")
EOF
"$render" --preset "$scratch/hall.dat" "$bundle" "$scratch/in.wav" "$scratch/hall.wav" > /dev/null
"$render" --preset "$scratch/hall-off.xml" "$bundle" "$scratch/in.wav" "$scratch/hall-off.wav" > /dev/null
input_rms=$(first_second_rms "$scratch/in.wav")
for played in hall bare-hall; do
    changed=$(first_second_rms -m -v 1 "$scratch/$played.wav" -v -1 "$scratch/hall-off.wav")
    above "$changed" "$(awk -v i="$input_rms" 'BEGIN { print i / 20 }')" ||
        { echo "in its first second \"Swelling Hall\" ($played) differs from its reverb off only by $changed RMS (input $input_rms)"; exit 1; }
    echo "render: in its first second \"Swelling Hall\" ($played) differs from its reverb off by $changed RMS (input $input_rms)"
done

# Every sound that cannot play as named is named, with what plays in its place, and the advice only where it helps.
data="$XDG_CONFIG_HOME/Brellinox/Kestrelon 3"
smooth=$(python3 - "$data/presets.db" << 'EOF2'
import sqlite3
import sys
row = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True).execute(
    "SELECT path FROM files1 WHERE kind = 'reverb' AND path LIKE '%/10 Smooth Hall 1 r12.wav'").fetchone()
print(row[0] if row else "")
EOF2
)
[ -n "$smooth" ] && [ -f "$data/files_reverb/$smooth" ] || { echo "no installed \"10 Smooth Hall 1 r12.wav\" ($smooth)"; exit 1; }
# A download cut short: 1,000 bytes of the file. The library tool makes it again, so the tool says so.
python3 -c "import sys; p = sys.argv[1]; b = open(p, 'rb').read(1000); open(p, 'wb').write(b)" "$data/files_reverb/$smooth"
"$render" --preset "$scratch/hall.dat" "$bundle" "$scratch/in.wav" "$scratch/cut-hall.wav" \
    > /dev/null 2> "$scratch/cut-hall.err" || { echo "the render with a response cut short failed"; exit 1; }
grep -qF "library sounds that are cut short on this computer (kestrelon_library install-sounds makes them again): " "$scratch/cut-hall.err" &&
    grep -qF "\"$smooth\" (the built-in hall plays in its place)" "$scratch/cut-hall.err" ||
    { echo "the render does not say that the response is cut short:"; cat "$scratch/cut-hall.err"; exit 1; }
changed=$(first_second_rms -m -v 1 "$scratch/cut-hall.wav" -v -1 "$scratch/hall-off.wav")
above "$changed" "$(awk -v i="$input_rms" 'BEGIN { print i / 20 }')" ||
    { echo "with its response cut short \"Swelling Hall\" plays no room (differs from its reverb off by $changed RMS)"; exit 1; }
echo "render with a response cut short: $(cat "$scratch/cut-hall.err"); a room plays ($changed RMS over the reverb off)"
"$library" install-sounds > /dev/null
"$render" --preset "$scratch/hall.dat" "$bundle" "$scratch/in.wav" "$scratch/remade-hall.wav" > /dev/null 2> "$scratch/remade.err"
! grep -q "kestrelon_render: the preset" "$scratch/remade.err" ||
    { echo "the remade response is still reported:"; cat "$scratch/remade.err"; exit 1; }

# A name the library does not hold: named, without the library tool's advice (it cannot make it).
unknown="01 HALL/77 Elsewhere/00 Not A Room 1 r12.wav"
python3 - "$scratch/hall.xml" "$scratch/hall-unknown.xml" "$unknown" << 'EOF2'
import sys
import xml.etree.ElementTree as tree
document = tree.parse(sys.argv[1])
for element in document.iter():
    if element.get("id") == "impulseResponseFile" or element.tag == "impulseResponseFile":
        for key in ("value", "val"):
            if key in element.attrib:
                element.set(key, sys.argv[3])
document.write(sys.argv[2], xml_declaration=True, encoding="UTF-8")
EOF2
"$render" --preset "$scratch/hall-unknown.xml" "$bundle" "$scratch/in.wav" "$scratch/unknown-hall.wav" \
    > /dev/null 2> "$scratch/unknown.err" || { echo "the render of an unknown response failed"; exit 1; }
grep -qF "the preset names sounds that are not in the library: \"$unknown\" (the built-in hall plays in its place)" "$scratch/unknown.err" ||
    { echo "the render does not name the response the library does not hold:"; cat "$scratch/unknown.err"; exit 1; }
! grep -q "install-sounds" "$scratch/unknown.err" ||
    { echo "the render advises the library tool for a sound it cannot make:"; cat "$scratch/unknown.err"; exit 1; }
changed=$(first_second_rms -m -v 1 "$scratch/unknown-hall.wav" -v -1 "$scratch/hall-off.wav")
above "$changed" "$(awk -v i="$input_rms" 'BEGIN { print i / 20 }')" ||
    { echo "with a response the library does not hold \"Swelling Hall\" plays no room ($changed RMS)"; exit 1; }
echo "render of a response the library does not hold: $(cat "$scratch/unknown.err")"
