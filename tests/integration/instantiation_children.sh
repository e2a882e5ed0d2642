#!/usr/bin/env bash
# Instantiating the plug-in starts no process. The render tool loads the VST3 and the LV2 as a host does (a scan's
# instance and the rendering one) and renders half a second, under strace, once on a display that names no theme (an X
# server without a settings manager: JUCE's desktop asks gsettings for the theme there) and once without a display;
# no process but the tool itself may be made (no fork, vfork, or clone without CLONE_THREAD; no exec but the tool's),
# and nothing may write gsettings' cache into the home.
# Usage (on a display, as xvfb-run gives one): instantiation_children.sh <artefacts dir> <render tool>
set -euo pipefail

artefacts=$(cd "$1" && pwd)
render="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 1; }
# JUCE asks gsettings only where it is installed; without it this test could not see the fork it guards against.
[ -x /usr/bin/gsettings ] || echo "note: /usr/bin/gsettings is not installed: JUCE would start no child process here"

sox -n -r 48000 -b 24 -c 2 "$scratch/in.wav" synth 0.5 sine 440 gain -12

failed=0
for format in VST3 LV2; do
    case "$format" in
        VST3) bundle="$artefacts/VST3/Kestrelon 3.vst3" ;;
        LV2) bundle="$artefacts/LV2/Kestrelon 3.lv2" ;;
    esac
    for display in "$DISPLAY" ""; do
        trace="$scratch/trace-$format-${display:-none}.txt"
        DISPLAY="$display" strace -f -qq -e trace=process -o "$trace" \
            "$render" "$bundle" "$scratch/in.wav" "$scratch/out.wav" > "$scratch/render.log" 2>&1 ||
            { echo "the render through the $format failed:"; cat "$scratch/render.log"; exit 1; }
        # Process-making calls that succeeded: clone or clone3 without CLONE_THREAD, fork, vfork; an exec of anything
        # but the tool (the first line).
        children=$(grep -E '(clone3?\(|fork\(|vfork\()' "$trace" | grep -v 'CLONE_THREAD' | grep -v '= -1' || true)
        execs=$(tail -n +2 "$trace" | grep -E 'execve\(' | grep -v 'resumed' || true)
        where="through the $format without a display"
        [ -z "$display" ] || where="through the $format on display $display"
        if [ -n "$children$execs" ]; then
            echo "FAIL: instantiating and rendering $where started child processes:"
            printf '%s\n' "$children" "$execs" | grep -v '^$' | cut -c1-200
            failed=1
        else
            echo "instantiating and rendering $where: no child process"
        fi
    done
done
if [ -e "$XDG_CACHE_HOME/dconf" ]; then
    echo "FAIL: gsettings wrote its cache into the home ($XDG_CACHE_HOME/dconf)"
    failed=1
fi
exit "$failed"
