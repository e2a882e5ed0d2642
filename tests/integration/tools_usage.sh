#!/usr/bin/env bash
# Every command-line tool answers "--help" with its usage (exit 0) and an option it does not know with its usage on
# standard error (exit 2), and neither is taken for a file or folder name. Words a tool cannot read (a count that is
# no number, a name it does not know, an empty folder name, an option without its value, a word too many) are usage
# errors too, before anything is measured, drawn or written.
#   tools_usage.sh TOOL...
set -uo pipefail

tools=()
declare -A path_of
for tool in "$@"; do
    tools+=("$(realpath "$tool")")
    path_of[$(basename "$tool")]=$(realpath "$tool")
done
# shellcheck source=tool_test_home.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_test_home.sh"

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

    # A benchmark's output is its result: one that cannot reach standard output (a full disk) fails the run.
    if [[ "$name" == *_benchmark ]]; then
        err=$("$tool" --help 2>&1 >/dev/full)
        code=$?
        [ "$code" -ne 0 ] || fail "$name --help > /dev/full exits with 0"
        grep -q "cannot write to standard output" <<<"$err" || fail "$name --help > /dev/full says nothing: $err"
    fi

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

# refuses NAME ARGUMENT...: the tool given as NAME (when it is one of this run's) prints its usage on standard error,
# exits with 2 and leaves the folder as it was.
refuses() {
    local name=$1
    shift
    local tool=${path_of[$name]:-}
    [ -n "$tool" ] || return 0
    local before after err code
    before=$(find . -path ./home -prune -o -print | sort)
    err=$(timeout 60 "$tool" "$@" 2>&1 >/dev/null)
    code=$?
    after=$(find . -path ./home -prune -o -print | sort)
    [ "$code" -eq 2 ] || fail "$name $* exits with $code"
    grep -q "^usage: $name" <<<"$err" || fail "$name $* prints no usage on standard error"
    [ "$before" = "$after" ] ||
        fail "$name $* wrote $(comm -13 <(echo "$before") <(echo "$after") | wc -l) files and folders, first $(comm -13 <(echo "$before") <(echo "$after") | head -1)"
    find . -mindepth 1 -maxdepth 1 ! -name home -exec rm -rf {} +
}

refuses kestrelon_render bundle.vst3 in.wav
refuses kestrelon_render bundle.vst3 in.wav out.wav 512 extra
refuses kestrelon_render bundle.vst3 in.wav out.wav abc
refuses kestrelon_render bundle.vst3 in.wav out.wav 0
refuses kestrelon_render bundle.vst3 in.wav out.wav 512x
refuses kestrelon_render bundle.vst3 in.wav out.wav --preset
refuses kestrelon_render --tempo fast bundle.vst3 in.wav out.wav
refuses kestrelon_render --tempo 0 bundle.vst3 in.wav out.wav
refuses kestrelon_render --tempo 120x bundle.vst3 in.wav out.wav
refuses kestrelon_render bundle.vst3 in.wav out.wav --tempo
refuses kestrelon_migrate first.xml second.xml
refuses kestrelon_migrate first.xml --to
refuses kestrelon_library nosuchcommand
refuses kestrelon_library list extra
refuses kestrelon_library list --server http://127.0.0.1:9
refuses kestrelon_library sync
refuses kestrelon_library check-update --search text --server http://127.0.0.1:9
refuses kestrelon_library install-sounds --search text
refuses kestrelon_quick_presets ""
refuses kestrelon_quick_presets one two
refuses kestrelon_factory_library ""
refuses kestrelon_ui_gallery ""
refuses kestrelon_ui_gallery "" kit
refuses kestrelon_benchmark nosuchmodule
refuses kestrelon_benchmark Filter nosuchmodule
refuses kestrelon_benchmark --runs abc
refuses kestrelon_benchmark --runs 0
refuses kestrelon_benchmark --runs
refuses kestrelon_benchmark --seconds 2.5
refuses kestrelon_library_benchmark 5
refuses kestrelon_latency_benchmark --runs 4294967297
refuses kestrelon_latency_benchmark --runs 0
refuses kestrelon_latency_benchmark --runs +3
refuses kestrelon_library list --config ""
refuses kestrelon_document_benchmark no-such-shape
refuses kestrelon_document_benchmark largest-xml extra
refuses kestrelon_library_benchmark abc
refuses kestrelon_library_benchmark 20000 extra
refuses kestrelon_filter_benchmark typo
refuses kestrelon_filter_benchmark types extra
refuses kestrelon_dsp_benchmark extra
refuses kestrelon_peak_benchmark extra
refuses kestrelon_editor_benchmark extra
refuses kestrelon_styles_benchmark extra

[ "$failures" -eq 0 ] && echo "all tools answer --help"
exit $((failures > 0))
