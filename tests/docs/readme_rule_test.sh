#!/usr/bin/env bash
# Checks that the README's command that installs the udev rule by hand writes
# the rule the build made (from the logger's identity), under the name the
# build gave it, as the permission hint's command does.
#
# Usage: readme_rule_test.sh <README.md> <the built rule file>
set -uo pipefail
readme=$1 rule_file=$2

rule=$(grep '^KERNEL==' "$rule_file")
[ -n "$rule" ] || { echo "no rule in $rule_file"; exit 1; }
command="echo '$rule' | sudo tee /etc/udev/rules.d/$(basename "$rule_file") && sudo udevadm control --reload-rules && sudo udevadm trigger"
if ! grep -qxF "    $command" "$readme"; then
    echo "The README does not install the built rule with:"
    echo "    $command"
    exit 1
fi
