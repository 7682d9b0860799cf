#!/usr/bin/env bash
# Sources datalogger-cli's bash completion and checks what it offers for a
# table of command lines, in a folder of known files.
#
# Usage: bash_completion_test.sh <completion script>
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.json b.json notes.txt batch.jsonl "cold room.json"
mkdir firmware

# shellcheck source=/dev/null
source "$script"

# The hidraw nodes of a machine with two loggers: the completion globs them
# with compgen -G, which a function of that name stands in for here.
compgen() {
    if [[ $1 == -G ]]; then
        printf '%s\n' /dev/hidraw0 /dev/hidraw3
    else
        builtin compgen "$@"
    fi
}

# What <TAB> offers after the line (a trailing blank: a new word), sorted, one
# per line; "=" is a word of its own, as bash splits it.
offered() {
    local line=$1
    line=${line//=/ = }
    read -ra COMP_WORDS <<<"$line"
    [[ $1 == *' ' || $1 == *= ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _datalogger_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

failures=0
# line | how | words ("is": exactly these, "has"/"lacks": each of them)
while IFS='|' read -r line how words; do
    [[ -z $line ]] && continue
    line=${line%"${line##*[! ]}"}  # the table pads with blanks; "<blank>" is a typed one
    line=${line//<blank>/ }
    how=${how// /}
    got=$(offered "$line")
    ok=true
    case $how in
        is) [[ $got == "$(tr ',' '\n' <<<"${words# }" | sed 's/^ *//;s/ *$//' | sort)" ]] || ok=false ;;
        has | lacks)
            IFS=',' read -ra list <<<"$words"
            for w in "${list[@]}"; do
                w=${w// /}
                if grep -qxF -- "$w" <<<"$got"; then
                    [[ $how == has ]] || ok=false
                else
                    [[ $how == lacks ]] || ok=false
                fi
            done
            ;;
    esac
    if ! $ok; then
        echo "FAIL: '$line' should offer ($how) $words; offers: $(tr '\n' ' ' <<<"$got")"
        failures=$((failures + 1))
    fi
done <<'CASES'
datalogger-cli a                              | is    | apply
datalogger-cli<blank>                         | is    | apply, check, list, show, watch
datalogger-cli apply --                       | has   | --device, --all, --log, --no-verify, --json, --quiet, --verbose
datalogger-cli apply --                       | lacks | --output, --version
datalogger-cli list --                        | lacks | --all, --log, --no-verify
datalogger-cli show --o                       | is    | --output
datalogger-cli --device /dev/hid              | is    | /dev/hidraw0, /dev/hidraw3
datalogger-cli --device=/dev/hidraw3<blank>   | is    | apply, check, list, show, watch
datalogger-cli --codepage 125                 | is    | 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258
datalogger-cli --firmware-dir<blank>          | is    | firmware
datalogger-cli --firmware-dir firmware ch     | is    | check
datalogger-cli --log=ba                       | is    | batch.jsonl
datalogger-cli --all apply --device /dev/hidraw0<blank> | is | -, a.json, b.json, cold room.json, firmware
datalogger-cli check a.json<blank>            | is    |
datalogger-cli watch -                        | has   | --log
CASES

[ "$failures" -eq 0 ] || { echo "FAIL: bash completion ($failures cases)"; exit 1; }
echo "PASS: bash completion"
