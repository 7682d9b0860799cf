#!/usr/bin/env zsh
# Prints, one per line and sorted, what <TAB> offers after a command line in
# an interactive zsh whose completion functions include the folder given.
# zsh completes only in its line editor, so the line is typed into a shell on
# a pseudo-terminal, and compadd, through which every completion offers its
# matches, also prints them behind a marker.
#
# Usage: zsh_offers.zsh <folder of _datalogger-cli> <command line> <dump file>
# The dump file keeps what compinit found (it takes seconds to look through
# zsh's functions) for the next call.
zmodload zsh/zpty || exit 1
zpty shell zsh -f -i
zpty -w shell "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)3}; PROMPT= RPROMPT="
# The markers are written split, so that the shell's echo of these lines does
# not hold them whole.
zpty -w shell 'compadd() { local -a hits; builtin compadd -O hits "$@"; local h; for h in $hits; do print -r -- "<<""offer>>${(Q)h}"; done; builtin compadd "$@"; }'
zpty -w shell 'offered() { print -r -- "<<""done>>"; exit; }'
zpty -w shell 'complete-once() { comppostfuncs=(offered); _main_complete; }'
zpty -w shell 'zle -C complete-once complete-word complete-once; bindkey "^I" complete-once'
zpty -w -n shell "$2"$'\t'
output=
while zpty -r shell chunk; do
    output+=$chunk
    [[ $output == *'<<done>>'* ]] && break
done
zpty -d shell
print -r -- "$output" | grep -ao '<<offer>>[^[:cntrl:]]*' | sed 's/^<<offer>>//' | sort -u
