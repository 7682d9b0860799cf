#!/usr/bin/env bash
# Checks that datalogger-profile(5) describes exactly the settings a profile
# holds: those `show --json` writes for a simulated logger, each under its
# own heading of the page's SETTINGS.
#
# Usage: profile_page_test.sh <datalogger-cli-sim> <datalogger-profile.5>
set -uo pipefail
page=$2
profile=$(DATALOGGER_CLI_SIM=wind "$1" show --json) || { echo "FAIL: $1 show --json fails"; exit 1; }
# The settings object's members, two levels in.
written=$(grep -oE '^    "[a-z_0-9]+":' <<<"$profile" | tr -d ' ":' | sort)
# The headings' words that name settings: ".B name", ".BR low ", " high".
described=$(awk '$0 == ".SH SETTINGS" { on = 1; next } /^\.SH / { on = 0 } on && /^\.TP/ { getline; print }' "$page" |
    grep -oE '\b[a-z0-9]+(_[a-z0-9]+)*\b' | sort)
[ -n "$written" ] || { echo "FAIL: no settings in the profile show --json writes"; exit 1; }
if [ "$written" != "$described" ]; then
    diff -u --label 'show --json' --label "$page" <(echo "$written") <(echo "$described")
    echo "FAIL: the profile page does not describe exactly the settings of a profile"
    exit 1
fi
echo "PASS: the profile page describes every setting of a profile"
