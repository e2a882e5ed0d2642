#!/usr/bin/env bash
# What the tools write replaces only a regular file (or makes a missing one). A device stays a device and is written
# in place (a full one fails with the system's reason), a pipe is refused at once and stays a pipe, and a symbolic
# link stays a link while the file it points to gets the new bytes. Device nodes of its own need root (mknod);
# anyone else checks a full device on /dev/full.
#   tools_output_kinds.sh ARTEFACTS RENDER MIGRATE FACTORY_LIBRARY PRESET_BANK
set -uo pipefail

artefacts=$(realpath "$1")
render=$(realpath "$2")
migrate=$(realpath "$3")
factory_library=$(realpath "$4")
preset_bank=$(realpath "$5")

# shellcheck source=tool_test_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_home.sh"

bundle="$artefacts/VST3/Kestrelon 3.vst3"
sox -n -r 48000 -b 24 -c 2 in.wav synth 0.1 sine 440 gain -6
cp "$preset_bank" preset.fxp
"$migrate" preset.fxp > document.xml || fail "migrate cannot read the preset bank"

# run WHAT COMMAND...: runs the command (bounded in time), keeping its exit code in $code and its standard error in
# $err.
run() {
    local what=$1
    shift
    timeout 120 "$@" > out.txt 2> err.txt
    code=$?
    err=$(cat err.txt)
    [ "$code" -ne 124 ] || fail "$what ran out of time (it waited on its output)"
}

# No temporary file is left beside what was written.
no_leftovers() {
    local left
    left=$(find "$scratch" -name '*_temp*' -not -path "$scratch/home/*")
    [ -z "$left" ] || fail "$1 left temporary files: $left"
}

# Devices: written in place, never replaced by a regular file; a full one fails with the system's reason. Who may
# make device nodes (root) uses nodes of its own, so that a tool that did replace its output could never take the
# system's /dev/full away; anyone else uses /dev/full, which they cannot replace.
if mknod null c 1 3 2>/dev/null && mknod full c 1 7 2>/dev/null && mknod full.fxp c 1 7 2>/dev/null; then
    full=full
    run "render into a null device" "$render" "$bundle" in.wav null
    [ "$code" -eq 0 ] || fail "render into a null device exits with $code: $err"
    [ -c null ] || fail "render replaced the null device with a regular file"
    run "the factory library into a null device" "$factory_library" null
    [ "$code" -eq 0 ] || fail "the factory library into a null device exits with $code: $err"
    [ -c null ] || fail "the factory library replaced the null device with a regular file"
    mknod null.fxp c 1 3
    run "migrate into a null device" "$migrate" --fxp null.fxp document.xml
    [ "$code" -eq 0 ] || fail "migrate into a null device exits with $code: $err"
    [ -c null.fxp ] || fail "migrate replaced the null device with a regular file"
else
    full=/dev/full
    echo "device nodes of our own need root: the null device's cases are left out, /dev/full is used"
fi
run "render into a full device" "$render" "$bundle" in.wav "$full"
[ "$code" -ne 0 ] || fail "render into a full device exits with 0"
grep -q "No space left on device" <<<"$err" || fail "render into a full device does not say why: $err"
run "the factory library into a full device" "$factory_library" "$full"
[ "$code" -ne 0 ] || fail "the factory library into a full device exits with 0"
grep -q "No space left on device" <<<"$err" || fail "the factory library into a full device does not say why: $err"
[ -c "$full" ] || fail "the full device was replaced with a regular file"
if [ "$full" = full ]; then
    run "migrate into a full device" "$migrate" --fxp full.fxp document.xml
    [ "$code" -ne 0 ] || fail "migrate into a full device exits with 0"
    [ -c full.fxp ] || fail "migrate replaced the full device with a regular file"
fi
rm -f null null.fxp full full.fxp

# A pipe: refused at once (a reader may never come), and still a pipe.
mkfifo pipe.wav pipe.zip
run "render into a pipe" "$render" "$bundle" in.wav pipe.wav
[ "$code" -ne 0 ] || fail "render into a pipe exits with 0"
grep -q "cannot write" <<<"$err" || fail "render into a pipe says nothing: $err"
[ -p pipe.wav ] || fail "render replaced the pipe"
run "the factory library into a pipe" "$factory_library" pipe.zip
[ "$code" -ne 0 ] || fail "the factory library into a pipe exits with 0"
[ -p pipe.zip ] || fail "the factory library replaced the pipe"
no_leftovers "writing into pipes"

# Symbolic links: the link stays, the file it points to (through a chain, relative or absolute) gets the bytes, and
# its temporary lay beside that file.
mkdir -p kept/deeper links
echo "old" > kept/deeper/render.wav
echo "old" > kept/library.zip
echo "old" > kept/preset.fxp
ln -s ../kept/deeper/render.wav links/first.wav
ln -s first.wav links/render.wav
ln -s "$scratch/kept/library.zip" links/library.zip
ln -s ../kept/preset.fxp links/preset.fxp
ln -s ../kept/new.zip links/new.zip
run "render through links" "$render" "$bundle" in.wav links/render.wav
[ "$code" -eq 0 ] || fail "render through links exits with $code: $err"
run "the factory library through a link" "$factory_library" links/library.zip
[ "$code" -eq 0 ] || fail "the factory library through a link exits with $code: $err"
run "migrate through a link" "$migrate" --fxp links/preset.fxp document.xml
[ "$code" -eq 0 ] || fail "migrate through a link exits with $code: $err"
run "the factory library through a link to a missing file" "$factory_library" links/new.zip
[ "$code" -eq 0 ] || fail "the factory library through a dangling link exits with $code: $err"
for link in links/first.wav links/render.wav links/library.zip links/preset.fxp links/new.zip; do
    [ -L "$link" ] || fail "$link is no longer a link"
done
[ "$(head -c 4 kept/deeper/render.wav)" = RIFF ] || fail "the render did not reach the link's target"
[ "$(head -c 2 kept/library.zip)" = PK ] || fail "the factory library did not reach the link's target"
[ "$(head -c 4 kept/preset.fxp)" = CcnK ] || fail "migrate did not reach the link's target"
[ "$(head -c 2 kept/new.zip)" = PK ] || fail "the dangling link's target was not made"
no_leftovers "writing through links"

# A folder at the output is refused and left as it was.
mkdir folder.zip
run "the factory library onto a folder" "$factory_library" folder.zip
[ "$code" -ne 0 ] || fail "the factory library onto a folder exits with 0"
[ -d folder.zip ] || fail "the folder at the output is gone"

[ "$failures" -eq 0 ] && echo "every output kind is written in its place or refused"
exit $((failures > 0))
