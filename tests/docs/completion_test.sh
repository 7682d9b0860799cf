#!/usr/bin/env bash
# Checks what datalogger-cli's shell completion offers for a table of command
# lines, in a folder of known files, and that it offers every subcommand and
# option the program's --help lists: bash's completion by sourcing it here,
# zsh's in an interactive zsh (zsh_offers.zsh).
#
# Usage: completion_test.sh bash <datalogger-cli.bash> <datalogger-cli>
#        completion_test.sh zsh <folder of _datalogger-cli> <datalogger-cli>
# Prints "SKIPPED: <reason>" and exits 77 where zsh is not installed.
set -uo pipefail
shell=$1
completion=$(realpath "$2")
program=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
cd "$work/files" || exit 1
touch a.json b.json notes.txt batch.jsonl "cold room.json"
mkdir firmware

case $shell in
    bash)
        # shellcheck source=/dev/null
        source "$completion"
        # The hidraw nodes of a machine with two loggers: the completion globs
        # them with compgen -G, which a function of that name stands in for.
        compgen() {
            if [[ $1 == -G ]]; then
                printf '%s\n' /dev/hidraw0 /dev/hidraw3
            else
                builtin compgen "$@"
            fi
        }
        # "=" is a word of its own, as bash splits it (the current one when
        # the line ends in it).
        offered() {
            local line=${1//=/ = }
            read -ra COMP_WORDS <<<"$line"
            [[ $1 == *' ' ]] && COMP_WORDS+=('')
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMPREPLY=()
            _datalogger_cli
            printf '%s\n' "${COMPREPLY[@]}" | sort
        }
        ;;
    zsh)
        command -v zsh >/dev/null || { echo "SKIPPED: zsh completion: zsh is not installed"; exit 77; }
        offered() { zsh "$here/zsh_offers.zsh" "$completion" "$1" "$work/zcompdump"; }
        ;;
    *) echo "usage: $0 bash|zsh <completion>" >&2; exit 2 ;;
esac

failures=0
# line | how | words ("is": exactly these, "has"/"lacks": each of them) | the
# shells the case is for, when not both. "<blank>" is a typed blank (a new
# word).
while IFS='|' read -r line how words shells; do
    [[ -z $line || $line == '#'* ]] && continue
    [[ -z ${shells// /} || " $shells " == *" $shell "* ]] || continue
    line=${line%"${line##*[! ]}"}
    line=${line//<blank>/ }
    how=${how// /}
    got=$(offered "$line")
    ok=true
    case $how in
        is) [[ $got == "$(tr ',' '\n' <<<"$words" | sed 's/^ *//;s/ *$//' | sort)" ]] || ok=false ;;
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
        echo "FAIL: '$line' should offer ($how)$words; offers: $(tr '\n' ' ' <<<"$got")"
        failures=$((failures + 1))
    fi
done < <(
    cat "$here/completion_cases.txt"
    # What --help lists, as cases of the same table.
    "$here/help_words.sh" "$program" | while read -r kind word option; do
        case $kind in
            subcommand) echo "datalogger-cli<blank> | has | $word" ;;
            option) [[ -z $option ]] && echo "datalogger-cli -- | has | $word" ||
                echo "datalogger-cli $word -- | has | $option" ;;
        esac
    done
)

[ "$failures" -eq 0 ] || { echo "FAIL: $shell completion ($failures cases)"; exit 1; }
echo "PASS: $shell completion"
