#!/usr/bin/env bash
# The render tool plays a user's own impulse response at the level the document's "normalizeUserImpulseResponses"
# asks for: a "Swelling Hall" whose bands play a user's file 12 dB above unit energy renders its reverberated sound
# (the render less the same document with no response) 12 dB louder with the switch off than with it on, where the
# file plays at unit energy.
# Usage: render_user_response.sh <artefacts dir> <render tool> <migrate tool> <preset archive>
set -euo pipefail

artefacts=$(cd "$1" && pwd)
render="$2"
migrate="$3"
archive="$4"
factory_preset="$(dirname "$0")/../../scripts/lib/factory-preset"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
bundle="$artefacts/VST3/Kestrelon 3.vst3"
user_folder="$HOME/Documents/Brellinox/Kestrelon 3 User Reverbs"
mkdir -p "$user_folder"

# The user's file: half a second of decaying noise at 48 kHz, 16-bit, its louder channel 16 times unit energy; the
# level off against on that it asks for (its energy as the product scales a 48 kHz file, over unit energy).
expected=$(python3 - "$user_folder/Loud.wav" << 'EOF'
import math
import random
import struct
import sys
import wave
rate, length = 48000, 24000
random.seed(31)
channels = []
for target in (16.0, 8.0):
    samples = [(random.random() * 2 - 1) * math.exp(-i / (0.1 * rate)) for i in range(length)]
    scale = math.sqrt(target / sum(s * s for s in samples))
    channels.append([max(-32768, min(32767, round(s * scale * 32768))) for s in samples])
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(b"".join(struct.pack("<hh", l, r) for l, r in zip(*channels)))
energy = max(sum((v / 32768) ** 2 for v in channel) for channel in channels)
print("%.2f" % (10 * math.log10(energy * 44100 / rate)))
EOF
)

"$factory_preset" "$archive" "Swelling Hall" "$scratch/hall.dat"
"$migrate" "$scratch/hall.dat" > "$scratch/hall.xml"
edit() {
    python3 - "$scratch/hall.xml" "$2" "$1" "$3" << 'EOF'
import sys
import xml.etree.ElementTree as tree
document = tree.parse(sys.argv[1])
changed = {"impulseResponseFile": 0, "normalizeUserImpulseResponses": 0}
for element in document.iter():
    key = element.get("id") or element.tag
    if key in changed:
        for attribute in ("value", "val"):
            if attribute in element.attrib:
                element.set(attribute, sys.argv[3] if key == "impulseResponseFile" else sys.argv[4])
                changed[key] += 1
if min(changed.values()) == 0:
    sys.exit("the document names no %s" % [key for key, count in changed.items() if count == 0])
document.write(sys.argv[2], xml_declaration=True, encoding="UTF-8")
EOF
}
edit ":custom/Loud.wav" "$scratch/on.xml" 1
edit ":custom/Loud.wav" "$scratch/off.xml" 0
edit "01 HALL/00 Standard/00 Off 0.generated" "$scratch/dry.xml" 1
edit ":custom/Gone.wav" "$scratch/gone.xml" 1
edit "01 HALL/00 Standard/00 Standard Hall 1 0.generated" "$scratch/hall.xml" 1

# An impulse half a second in, then silence.
python3 - "$scratch/in.wav" << 'EOF'
import struct
import sys
import wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(48000)
    frames = [0] * (3 * 48000)
    frames[24000] = 16384
    out.writeframes(b"".join(struct.pack("<hh", v, v) for v in frames))
EOF
for take in on off dry gone hall; do
    "$render" --preset "$scratch/$take.xml" "$bundle" "$scratch/in.wav" "$scratch/$take.wav" > /dev/null \
        2> "$scratch/$take.err"
done

# The reverberated sound of each: the render less the one without a response.
measured=$(PYTHONPATH="$(dirname "$0")" python3 - "$scratch/on.wav" "$scratch/off.wav" "$scratch/dry.wav" << 'EOF'
import math
import sys
import wav_samples
def left(path):
    _, channels, values = wav_samples.read(path)
    return values[::channels]
on, off, dry = (left(path) for path in sys.argv[1:])
energy = lambda take: sum((a - b) ** 2 for a, b in zip(take, dry))
print("%.2f" % (10 * math.log10(energy(off) / energy(on))))
EOF
)
echo "render: the user's response plays ${measured} dB louder with normalisation off than on (its file asks ${expected} dB)"
python3 -c "import sys; sys.exit(0 if abs($measured - $expected) <= 0.3 else 1)" ||
    { echo "the normalisation switch does not set the level the render tool plays the user's response at"; exit 1; }

# A user's response that is not on this computer (a project moved to another one): the tool names it, and the band
# plays the built-in hall in its place, as the same document naming the hall plays.
grep -qF "the preset names sounds of your own that are not on this computer: \":custom/Gone.wav\" (the built-in hall plays in its place)" "$scratch/gone.err" ||
    { echo "the render does not name the user's response that is not there:"; cat "$scratch/gone.err"; exit 1; }
! grep -q "install-sounds" "$scratch/gone.err" || { echo "the library tool is advised for a user's file"; exit 1; }
standin=$(PYTHONPATH="$(dirname "$0")" python3 - "$scratch/gone.wav" "$scratch/hall.wav" "$scratch/dry.wav" << 'EOF'
import math
import sys
import wav_samples
def left(path):
    _, channels, values = wav_samples.read(path)
    return values[::channels]
gone, hall, dry = (left(path) for path in sys.argv[1:])
room = sum((a - b) ** 2 for a, b in zip(hall, dry))
apart = sum((a - b) ** 2 for a, b in zip(gone, hall))
print("%.1f" % (10 * math.log10(max(apart, 1e-30) / room)))
EOF
)
echo "render: a user's response not on this computer plays the built-in hall (${standin} dB apart from it, against its room)"
python3 -c "import sys; sys.exit(0 if $standin < -60 else 1)" ||
    { echo "a user's response that is not there does not play the built-in hall in its place"; exit 1; }
