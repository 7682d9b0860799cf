#!/usr/bin/env bash
# Prints what a program's --help lists, one a line: "subcommand NAME",
# "option --NAME" (before the subcommand), "option SUB --NAME" (SUB's own,
# from `SUB --help`) and "status N" (the exit statuses, when it lists them one
# a line). datalogger-cli's help is CLI11's, and the window programs' keeps to
# its layout.
#
# Usage: help_words.sh <program>
set -euo pipefail
program=$1

# The indented lines below the heading "$1:".
section() { awk -v heading="$1:" '$0 == heading { on = 1; next } /^[^ ]/ { on = 0 } on'; }
options() { section Options | grep -oE '^ +(-[a-z],)?--[a-z][a-z-]*' | sed 's/.*--/--/'; }

help=$("$program" --help)
options <<<"$help" | sed 's/^/option /'
section 'Exit status' <<<"$help" | { grep -oE '^ +[0-9]+ ' || true; } | tr -d ' ' | sed 's/^/status /'
for subcommand in $(section Subcommands <<<"$help" | awk 'NF { print $1 }'); do
    echo "subcommand $subcommand"
    "$program" "$subcommand" --help | options | sed "s/^/option $subcommand /"
done
