#!/usr/bin/env bash
# Checks that the manual page and the README list the exit statuses in the
# words datalogger-cli's --help lists them (made from the one table in
# cli/cli_status.h): the same numbers, each with the same meaning, word for
# word. Set aside: each document's markup, a meaning's first letter's case,
# its closing full stop, and where its lines break.
#
# Usage: status_lists_test.sh <datalogger-cli> <its manual page> <README.md>
set -uo pipefail
program=$1 page=$2 readme=$3

# "N meaning", one a line, from --help: a meaning's lines run on below its number.
from_help() {
    "$program" --help | awk '$0 == "Exit status:" { on = 1; next } /^[^ ]/ { on = 0 } on' |
        awk '/^  [0-9]+  / { if (s != "") print s; s = $0; next } { s = s " " $0 } END { if (s != "") print s }'
}
# From the page's section: a ".B N" after each .TP, its text up to the next .TP or .PP.
from_page() {
    awk '$0 == ".SH EXIT STATUS" { on = 1; next } /^\.SH / { on = 0 } !on { next }
         /^\.(TP|PP)$/ { if (s != "") print s; s = ""; next }
         /^\.B [0-9]+$/ { s = $2; next }
         s != "" { s = s " " $0 }
         END { if (s != "") print s }' "$page"
}
# From the README's table below its heading row.
from_readme() {
    awk '$0 == "| exit status | meaning |" { on = 1; next } on && !/^\|/ { on = 0 } on && !/^\|---/' "$readme" |
        sed -E 's/^\| *([0-9]+) *\| *(.*[^ ]) *\|$/\1 \2/'
}
plain() {
    sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/\\\((lq|rq)/"/g; s/\\[:&]//g; s/`//g; s/ +/ /g; s/^ //; s/ $//' |
        sed -E 's/^([0-9]+) (.)/\1 \L\2/; s/\.$//'
}

help=$(from_help | plain)
[ -n "$help" ] || { echo "FAIL: $program --help lists no exit status"; exit 1; }
failures=0
for doc in page readme; do
    file=$([ $doc = page ] && echo "$page" || echo "$readme")
    if ! diff -u --label "--help" --label "$file" <(echo "$help") <(from_$doc | plain); then
        echo "FAIL: $file does not list the exit statuses as --help does"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: the manual page and the README list the exit statuses as --help does"
