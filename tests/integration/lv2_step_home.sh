#!/usr/bin/env bash
# Runs the LV2 module's post-build step (JUCE's manifest helper, which loads the plug-in) exactly as a build's own
# ninja file writes it, with HOME and the XDG folders in a scratch folder that holds an empty library folder: the step
# must write the bundle's manifest and leave that home as it was. Run twice: as this build writes it, on a copy of the
# bundle; and as a build configured from the same sources in a folder whose path holds an apostrophe and a space
# writes it, on the bundle and the helper copied to where that build makes them.
# Usage: lv2_step_home.sh <source folder> <build.ninja> <LV2 bundle folder>
set -euo pipefail

source_dir=$(cd "$1" && pwd)
ninja_file="$2"
build_dir=$(cd "$(dirname "$ninja_file")" && pwd)
bundle=$(cd "$3" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The post-build step of `bundle` in `ninja`, whose paths `from` are replaced by `to`, run in a scratch home.
run_step() {
    local ninja="$1" step_bundle="$2" from="$3" to="$4" home_root="$5"
    local step
    step=$(grep -F "POST_BUILD = " "$ninja" | grep -F "$step_bundle/" | head -n 1 | sed 's/^ *POST_BUILD = //')
    [ -n "$step" ] || { echo "no post-build step of $step_bundle in $ninja"; return 1; }
    step=${step//"$from"/"$to"}
    local target="${step_bundle//"$from"/"$to"}"
    rm -f "$target/manifest.ttl"

    local home="$home_root/home"
    mkdir -p "$home/.config/Brellinox/Kestrelon 3" "$home_root/config" "$home_root/data" "$home_root/cache"
    snapshot() { (cd "$home_root" && find home config data cache -printf '%p %y %s %T@\n' | sort); }
    local before after
    before=$(snapshot)
    HOME="$home" XDG_CONFIG_HOME="$home_root/config" XDG_DATA_HOME="$home_root/data" \
        XDG_CACHE_HOME="$home_root/cache" sh -c "$step" > "$home_root/step.log" 2>&1 \
        || { cat "$home_root/step.log"; echo "the LV2 step failed"; return 1; }
    [ -s "$target/manifest.ttl" ] || { cat "$home_root/step.log"; echo "the LV2 step wrote no manifest"; return 1; }
    after=$(snapshot)
    if [ "$before" != "$after" ]; then
        echo "the LV2 step changed the home it was run in:"
        diff <(echo "$before") <(echo "$after") | head -n 20
        return 1
    fi
}

# This build's step, on a copy of the bundle.
copy="$scratch/bundle/$(basename "$bundle")"
mkdir -p "$scratch/bundle"
cp -R "$bundle" "$copy"
run_step "$ninja_file" "$bundle" "$bundle" "$copy" "$scratch/first"
echo "the LV2 step wrote the manifest and left the home as it was"

# A build folder whose path the shell would read as code if the step put it inside quotes of its own.
odd="$scratch/it's a build"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
cmake -S "$source_dir" -B "$odd" -G Ninja -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" \
    -DKESTRELON_CACHE_DIR="$(cache_value KESTRELON_CACHE_DIR)" \
    -DKESTRELON_SANITIZER="$(cache_value KESTRELON_SANITIZER)" > "$scratch/configure.log" 2>&1 \
    || { cat "$scratch/configure.log"; echo "the build could not be configured in $odd"; exit 1; }
odd_bundle="$odd/${bundle#"$build_dir/"}"
mkdir -p "$(dirname "$odd_bundle")"
mkdir -p "$odd_bundle"
cp -R "$bundle/." "$odd_bundle/"
cp "$build_dir/kestrelon_lv2_manifest_helper" "$odd/"
run_step "$odd/build.ninja" "$odd_bundle" "$odd" "$odd" "$scratch/second"
[ -d "$odd/lv2-step-home/home" ] || { echo "the LV2 step made no scratch home in $odd"; exit 1; }
echo "the LV2 step ran in a build folder whose path holds an apostrophe and a space"
