#!/usr/bin/env bash
# Checks that a program's manual page names every subcommand, option and exit
# status its --help lists.
#
# Usage: man_page_test.sh <program> <its manual page>
set -uo pipefail
here=$(dirname "$(realpath "$0")")
page=$2
words=$("$here/help_words.sh" "$1") || { echo "FAIL: $1 --help fails"; exit 1; }
# The page's own sections, by heading.
section() { awk -v heading=".SH $1" '$0 == heading { on = 1; next } /^\.SH / { on = 0 } on' "$page"; }

failures=0
# grep reads the whole section (no -q): one that stopped at the first match
# would end the section's writer by SIGPIPE, which pipefail takes for a miss.
while read -r kind word option; do
    case $kind in
        subcommand) section DESCRIPTION | grep -E "^\.BI? $word( |$)" >/dev/null ;;
        # --help is also each subcommand's.
        option) section OPTIONS | sed 's/\\-/-/g' | grep -E -- "(^|[^a-z-])${option:-$word}([^a-z-]|$)" >/dev/null ;;
        status) section 'EXIT STATUS' | grep -x ".B $word" >/dev/null ;;
    esac || { echo "FAIL: $page does not name the $kind ${option:-$word}"; failures=$((failures + 1)); }
done <<<"$words"

[ "$failures" -eq 0 ] || { echo "FAIL: the manual page ($failures missing)"; exit 1; }
echo "PASS: the manual page names what --help lists"
