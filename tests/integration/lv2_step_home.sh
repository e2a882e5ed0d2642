#!/usr/bin/env bash
# Runs the LV2 module's post-build step (JUCE's manifest helper, which loads the plug-in) exactly as the build's own
# ninja file writes it, on a copy of the bundle, with HOME and the XDG folders in a scratch folder that holds an
# empty library folder: the step must write the bundle's manifest and leave that home as it was.
# Usage: lv2_step_home.sh <build.ninja> <LV2 bundle folder>
set -euo pipefail

ninja_file="$1"
bundle=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step=$(grep -F "POST_BUILD = " "$ninja_file" | grep -F "$bundle/" | head -n 1 | sed 's/^ *POST_BUILD = //')
[ -n "$step" ] || { echo "no post-build step of $bundle in $ninja_file"; exit 1; }

copy="$scratch/bundle/$(basename "$bundle")"
mkdir -p "$scratch/bundle"
cp -R "$bundle" "$copy"
rm -f "$copy/manifest.ttl"
step=${step//"$bundle"/"$copy"}

home="$scratch/home"
mkdir -p "$home/.config/Brellinox/Kestrelon 3" "$scratch/config" "$scratch/data" "$scratch/cache"
snapshot() { (cd "$scratch" && find home config data cache -printf '%p %y %s %T@\n' | sort); }
before=$(snapshot)
HOME="$home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
    sh -c "$step" > "$scratch/step.log" 2>&1 || { cat "$scratch/step.log"; echo "the LV2 step failed"; exit 1; }
[ -s "$copy/manifest.ttl" ] || { echo "the LV2 step wrote no manifest"; exit 1; }
after=$(snapshot)
if [ "$before" != "$after" ]; then
    echo "the LV2 step changed the home it was run in:"
    diff <(echo "$before") <(echo "$after") | head -n 20
    exit 1
fi
echo "the LV2 step wrote the manifest and left the home as it was"
