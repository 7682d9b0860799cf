#!/usr/bin/env bash
# Runs the README's examples as a reader of a fresh clone would: each command
# block (indented, or fenced as sh) in a folder that holds the clone's files,
# with build/ci being the build tree this test runs on. A block is skipped,
# with its reason, when it installs packages or system files, builds another
# preset, or needs a real logger (the installed datalogger-cli and
# datalogger-config). A block's `cmake` lines of the ci preset are what made
# this build tree and are not run again. Each profile the README shows (a
# fenced json block of the profile format) is read, and put into the form of
# a logger of each type, by `datalogger-cli-sim check`; and the example profile
# the package installs names none of a logger's own identity.
#
# Usage: readme_examples_test.sh <source dir> <build dir> <datalogger-cli-sim>
set -uo pipefail
source_dir=$1 build_dir=$2 sim=$3
readme=$source_dir/README.md
example=$source_dir/res/examples/cold-room.json
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The clone, as links to its files; what an example writes stays here.
mkdir -p "$work/clone/build" "$work/home"
for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
    [ -e "$entry" ] && [ "$(basename "$entry")" != build ] && ln -s "$entry" "$work/clone/$(basename "$entry")"
done
ln -s "$build_dir" "$work/clone/build/ci"

# Each block into a file of its own: NNN.<kind> (sh, json or another fence's
# word), indented blocks as sh. An indented block follows a blank line and is
# not inside a fence.
awk -v out="$work/blocks" '
    function open_block(kind) { n++; file = sprintf("%s.%03d.%s", out, n, kind); }
    fence == "" && /^```/ { fence = substr($0, 4); if (fence == "") fence = "text"; open_block(fence); next }
    fence != "" && /^```/ { fence = ""; close(file); file = ""; blank = 0; next }
    fence != "" { print > file; next }
    /^    / && (blank || indented) { if (!indented) open_block("sh"); indented = 1; print substr($0, 5) > file; next }
    { if (indented) close(file); indented = 0; blank = ($0 == "") }
' "$readme"
blocks=("$work"/blocks.*)
[ -e "${blocks[0]}" ] || { echo "FAIL: no blocks found in $readme"; exit 1; }

# Why a command block is not run, or nothing to run it.
skip_reason() {
    local block=$1
    if grep -qE '(^|[;&|] *)(sudo|apt|apt-get) ' "$block"; then echo "installs packages or system files (root)"
    elif grep -qE '(^|[;&|] *)\./scripts/(run|test|setup)\.sh' "$block"; then
        echo "installs packages with apt-get and builds (./scripts/)"
    elif grep -qE -- '--preset +[a-z]' "$block" && grep -oE -- '--preset +[a-z-]+' "$block" | grep -qvE -- '--preset +ci$'; then
        echo "builds a second preset ($(grep -oE -- '--preset +[a-z-]+' "$block" | grep -vE 'ci$' | head -n1 | awk '{print $2}'))"
    elif grep -qE '(^|[^-/_[:alnum:]])(datalogger-cli|datalogger-config)([^-_[:alnum:]]|$)' "$block"; then
        echo "needs a real logger (the installed datalogger-cli or datalogger-config)"
    fi
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
# The simulated loggers' guard of its own, beside the other tests' runs.
export DATALOGGER_CLI_SIM_SCOPE=readme-$$
for block in "${blocks[@]}"; do
    kind=${block##*.}
    name="README block $(basename "$block" | cut -d. -f2) ($(head -n1 "$block" | cut -c1-60))"
    case $kind in
    sh | shell | console) ;;
    json)
        grep -q '"format": "datalogger-config profile"' "$block" || { echo "not run: $name: JSON, not a profile"; continue; }
        echo "--- $name: a profile, checked against a logger of each type"
        DATALOGGER_CLI_SIM=illuminance,noise,wind "$sim" --all check "$block"
        status=$?
        [ "$status" -le 1 ] || fail "$name: the profile is refused (status $status)"
        continue ;;
    *) echo "not run: $name: not a command ($kind)"; continue ;;
    esac
    reason=$(skip_reason "$block")
    if [ -n "$reason" ]; then
        echo "SKIPPED: $name: $reason"
        continue
    fi
    built=$(grep -E '^cmake (--preset|--build --preset) ci\b' "$block")
    [ -z "$built" ] || echo "--- $name: already built, this test's build tree: $built"
    echo "--- $name"
    grep -vE '^cmake (--preset|--build --preset) ci\b' "$block" >"$work/run.sh"
    (cd "$work/clone" && bash -e -o pipefail "$work/run.sh")
    status=$?
    [ "$status" -eq 0 ] || fail "$name: status $status"
done

# Applied with --all, a profile gives every logger what it names.
for setting in device_name pdf_password; do
    ! grep -q "\"$setting\"" "$example" || fail "$example names $setting, which --all would give every logger"
done

[ "$failures" -eq 0 ] || { echo "FAIL: README examples ($failures failures)"; exit 1; }
echo "PASS: the README's examples run as written"
