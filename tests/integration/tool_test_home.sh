# Sourced by the tools' tests: a scratch folder, removed at the end, as the working folder and as the home of every
# tool the test runs; `fail` reports a check that failed and counts it in `failures`.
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
