#!/bin/sh
# JUCE's LV2 manifest helper, run by the LV2 module's post-build command, in the build's scratch home
# (CMakeLists.txt): it loads the plug-in, whose start makes or repairs the library folder in the home it is given.
# The build copies this script into its folder, beside the helper; the paths are found from the script's own, so a
# folder's name reaches the shell only as a value, whatever characters it holds.
build=$(dirname -- "$0") || exit 1
scratch="$build/lv2-step-home"
rm -rf -- "$scratch" && mkdir -p -- "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" || exit 1
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_CACHE_HOME="$scratch/cache"
exec "$build/kestrelon_lv2_manifest_helper" "$@"
