#!/usr/bin/env bash
# The quick-preset banks the plug-in embeds are the ones the tool writes from today's designs and state format: a
# bank left behind by a change of either would hand the user an old design (the Time bank once kept a stutter wave
# that holds its read point still).
#   quick_banks.sh TOOL SHIPPED_FOLDER
set -uo pipefail

tool=$(realpath "$1")
shipped=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$scratch/banks"

"$tool" "$scratch/banks" >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || { echo "FAIL: $(basename "$tool") exits with $code"; exit 1; }
failures=0
for bank in "$scratch"/banks/*.fxb; do
    name=$(basename "$bank")
    if ! cmp -s "$bank" "$shipped/$name"; then
        echo "FAIL: resources/presets/$name is not what the tool writes (rerun kestrelon_quick_presets resources/presets)"
        failures=$((failures + 1))
    fi
done
[ "$(find "$scratch/banks" -name '*.fxb' | wc -l)" -gt 0 ] || { echo "FAIL: the tool wrote no bank"; exit 1; }
exit $((failures > 0))
