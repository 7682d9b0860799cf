# bash completion for datalogger-cli
#
# Stands alone (bash's own compgen and compopt only), so it works whether or
# not the bash-completion package is installed: sourced from
# share/bash-completion/completions, or by hand from ~/.bashrc. File names are
# read a line each, so that blanks in them survive.

_datalogger_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--log=FILE" at the "=": complete the value of the option
    # before it.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $prev in
        --device)
            # Device IDs are only known by opening the loggers: paths only.
            COMPREPLY=($(compgen -W "$(compgen -G '/dev/hidraw*')" -- "$cur"))
            return
            ;;
        --codepage)
            COMPREPLY=($(compgen -W '936 950 932 949 874 1250 1251 1252 1253 1254 1255 1256 1257 1258' -- "$cur"))
            return
            ;;
        --firmware-dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --require)
            COMPREPLY=($(compgen -W 'noise wind illuminance' -- "$cur"))
            return
            ;;
        --log | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac

    # The subcommand and whether its profile is given yet, skipping the
    # values of the options that take one.
    local subcommand= profile_given= i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --device | --codepage | --firmware-dir | --log | --output | --require)
                [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
                ((i++))
                ;;
            -?*) ;;
            *)
                if [[ -z $subcommand ]]; then
                    subcommand=$word
                else
                    profile_given=1
                fi
                ;;
        esac
    done

    local common='--device --codepage --firmware-dir --quiet --verbose --help'
    if [[ $cur == -* ]]; then
        local options
        case $subcommand in
            list) options="$common --json" ;;
            show) options="$common --all --json --output" ;;
            check) options="$common --all --json" ;;
            apply) options="$common --all --json --log --no-verify" ;;
            watch) options="$common --json --log --no-verify" ;;
            images) options="$common --json --require" ;;
            *) options="$common --all --json --output --log --no-verify --version" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $subcommand in
        '')
            COMPREPLY=($(compgen -W 'list show apply check watch images' -- "$cur"))
            ;;
        apply | check | watch)
            [[ -n $profile_given ]] && return
            # A profile file, a folder on the way to one, or "-" for
            # standard input.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -X '!*.json' -- "$cur"; compgen -d -- "$cur")
            [[ $cur == '' || $cur == - ]] && COMPREPLY+=(-)
            ;;
    esac
}
complete -F _datalogger_cli datalogger-cli
