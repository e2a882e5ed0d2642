#!/usr/bin/env bash
# Every tool that writes a file or prints its result tells when it cannot: an error on standard error naming what it
# could not write, a non-zero exit code, and no word of success. The targets lie below a regular file (no folder can
# be made there, whoever runs the test) or are standard output on a full device.
#   tools_write_failures.sh ARTEFACTS RENDER MIGRATE LIBRARY QUICK_PRESETS FACTORY_LIBRARY UI_GALLERY PRESET_BANK
set -uo pipefail

artefacts=$(realpath "$1")
render=$(realpath "$2")
migrate=$(realpath "$3")
library=$(realpath "$4")
quick_presets=$(realpath "$5")
factory_library=$(realpath "$6")
ui_gallery=$(realpath "$7")
preset_bank=$(realpath "$8")

# shellcheck source=tool_test_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_home.sh"
export KESTRELON_SOFTWARE_RENDERING=1

touch blocker
sox -n -r 48000 -b 24 -c 2 in.wav synth 0.2 sine 440 gain -6
cp "$preset_bank" preset.fxp

# cannot_write WHAT NAMED -- COMMAND...: the command exits non-zero, its standard error says "cannot write" and names
# NAMED, and its standard output holds no success line.
cannot_write() {
    local what=$1 named=$2
    shift 3
    local out err code
    out=$(timeout 120 "$@" 2>err.txt)
    code=$?
    err=$(cat err.txt)
    [ "$code" -ne 0 ] || fail "$what exits with 0"
    [ "$code" -ne 124 ] || fail "$what ran out of time"
    grep -q "cannot write" <<<"$err" || fail "$what prints no \"cannot write\" error: $err"
    grep -qF -- "$named" <<<"$err" || fail "$what does not name $named: $err"
    ! grep -qiE "^(Rendered|[0-9]+ images written)" <<<"$out" || fail "$what reports success: $out"
}

for bundle in "$artefacts/VST3/Kestrelon 3.vst3" "$artefacts/LV2/Kestrelon 3.lv2"; do
    cannot_write "render into a missing folder" /nonexistent/dir/out.wav -- \
        "$render" "$bundle" in.wav /nonexistent/dir/out.wav
    cannot_write "render below a file" blocker/out.wav -- "$render" "$bundle" in.wav blocker/out.wav
done
[ ! -e blocker/out.wav ] && [ -f blocker ] && [ ! -s blocker ] || fail "the render changed the blocking file"

"$migrate" preset.fxp > document.xml || fail "migrate cannot read the preset bank as a preset file"
cannot_write "migrate's document on a full device" "standard output" -- sh -c '"$1" preset.fxp > /dev/full' - "$migrate"
cannot_write "migrate's preset file below a file" blocker/out.fxp -- "$migrate" --fxp blocker/out.fxp document.xml

cannot_write "the library list on a full device" "standard output" -- \
    sh -c '"$1" list --config "$2" > /dev/full' - "$library" "$scratch/config"

cannot_write "the quick-preset banks below a file" blocker/banks -- "$quick_presets" blocker/banks
cannot_write "the factory library below a file" blocker/presets.zip -- "$factory_library" blocker/presets.zip
cannot_write "the gallery below a file" blocker/gallery -- "$ui_gallery" blocker/gallery kit
cannot_write "the gallery's report on a full device" "standard output" -- \
    sh -c '"$1" gallery kit > /dev/full' - "$ui_gallery"

[ "$failures" -eq 0 ] && echo "every tool reports what it cannot write"
exit $((failures > 0))
