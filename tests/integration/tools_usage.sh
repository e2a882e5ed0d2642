#!/usr/bin/env bash
# Every command-line tool answers "--help" with its usage (exit 0) and an option it does not know with its usage on
# standard error (exit 2), and neither is taken for a file or folder name.
#   tools_usage.sh TOOL...
set -uo pipefail

tools=()
for tool in "$@"; do
    tools+=("$(realpath "$tool")")
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in "${tools[@]}"; do
    name=$(basename "$tool")
    out=$("$tool" --help 2>/dev/null)
    code=$?
    [ "$code" -eq 0 ] || fail "$name --help exits with $code"
    grep -q "^usage: $name" <<<"$out" || fail "$name --help prints no usage on standard output"

    err=$("$tool" --no-such-option 2>&1 >/dev/null)
    code=$?
    [ "$code" -eq 2 ] || fail "$name --no-such-option exits with $code"
    grep -q "^usage: $name" <<<"$err" || fail "$name --no-such-option prints no usage on standard error"

    for made in ./--help ./-h ./--no-such-option; do
        [ ! -e "$made" ] || fail "$name made $made"
        rm -rf -- "$made"
    done

    # The gallery's usage names each page once (several pages write into one folder), and a page it does not know
    # fails with the usage before anything is drawn or written.
    if [ "$name" = kestrelon_ui_gallery ]; then
        pages=$(sed -n 's/^pages: //p' <<<"$out")
        [ -n "$pages" ] || fail "$name --help lists no pages"
        repeated=$(tr ' ' '\n' <<<"$pages" | sort | uniq -d | tr '\n' ' ')
        [ -z "$repeated" ] || fail "$name --help lists pages more than once: $repeated"
        err=$("$tool" pictures kit no-such-page 2>&1 >/dev/null)
        code=$?
        [ "$code" -eq 2 ] || fail "$name with an unknown page exits with $code"
        grep -q "^usage: $name" <<<"$err" || fail "$name with an unknown page prints no usage on standard error"
        grep -q "no-such-page" <<<"$err" || fail "$name does not name the unknown page"
        [ ! -e pictures ] || fail "$name with an unknown page wrote $(find pictures -type f | wc -l) files"
        rm -rf pictures
    fi
done

[ "$failures" -eq 0 ] && echo "all tools answer --help"
exit $((failures > 0))
