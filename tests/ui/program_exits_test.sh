#!/usr/bin/env bash
# How the window programs end when they cannot, or need not, open a window:
# --help and --version, a wrong command line, no display, an unreachable
# display, and a second copy refused by the start-up guard. Runs under
# with_xvfb.sh (DISPLAY is a virtual X server of its own).
# Arguments: the demo program, the named-mutex holder of the guard's tests.
set -u
demo=$1
holder=$2
failures=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Under the sanitizer builds: what the system's Qt and its helpers report
# about themselves is left out, as in the window tests (they are not built
# with the sanitizers); the programs' own code is still checked.
printf 'leak:libdbus-1.so\nleak:libfontconfig.so\n' >"$out/lsan.supp"
printf 'race:%s\n' libQt6Core.so libQt6Gui.so libQt6Widgets.so libQt6XcbQpa.so libfontconfig.so \
  libglib-2.0.so libdbus-1.so >"$out/tsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$out/lsan.supp"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$out/tsan.supp"

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS STDERR-PATTERN LINES command...: the command's status,
# and its standard error LINES lines, the first matching the pattern.
expect() {
  local name=$1 status=$2 pattern=$3 lines=$4
  shift 4
  "$@" >"$out/stdout" 2>"$out/stderr"
  local got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status"
  if [ -n "$pattern" ]; then
    [ "$(wc -l <"$out/stderr")" -eq "$lines" ] || fail "$name: standard error is not $lines line(s): $(cat "$out/stderr")"
    head -n 1 "$out/stderr" | grep -q -- "$pattern" || fail "$name: standard error: $(cat "$out/stderr")"
  fi
}

expect "--help" 0 "" 0 "$demo" --help
grep -q "^Usage: datalogger-config-demo" "$out/stdout" || fail "--help: $(head -n 1 "$out/stdout")"
grep -q -- "--codepage N" "$out/stdout" || fail "--help does not name --codepage"
# The option list is one block, with no paragraph in the middle of it.
options=$(awk '$0 == "Options:" { on = 1; next } /^[^ ]/ { on = 0 } on' "$out/stdout")
for option in --firmware --type --codepage --help --version; do
  grep -q -- "^  $option " <<<"$options" || fail "--help: $option is not in the option list"
done
expect "--version" 0 "" 0 "$demo" --version
grep -qx "datalogger-config-demo V[0-9]*\.[0-9][0-9]" "$out/stdout" || fail "--version: $(cat "$out/stdout")"
# The reason, and where to look for the options.
expect "an unknown option" 2 "unknown option --colour" 2 "$demo" --colour
expect "a code page not an ANSI one" 2 "--codepage 65001" 2 "$demo" --codepage 65001
expect "a third channel the demo does not know" 2 "unknown logger \"rain\"" 2 "$demo" --type rain

expect "no display" 1 "^datalogger-config-demo: no display to open its window on" 1 \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$demo"
expect "an unreachable display" 1 "^datalogger-config-demo: cannot open its window: could not connect to display" 1 \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:7777 "$demo"

# A second copy: the guard's name is held (in the demo's scope), so the demo
# shows its box, which is answered here, and then ends with the reason.
coproc HOLD { "$holder" _Configuration_ demo; }
read -r held <&"${HOLD[0]}"
if [ "$held" != held ]; then
  echo "SKIPPED: a second copy (the demo's guard is held by another demo: $held)"
else
  "$demo" >"$out/stdout" 2>"$out/stderr" &
  copy=$!
  box=$(timeout 20 xdotool search --sync --onlyvisible --pid "$copy" 2>/dev/null | head -n 1)
  if [ -z "$box" ]; then
    fail "a second copy: no box"
    kill "$copy"
  else
    xdotool windowfocus --sync "$box" key Return
  fi
  wait "$copy"
  got=$?
  [ "$got" -eq 1 ] || fail "a second copy: status $got, not 1"
  grep -qx "datalogger-config-demo: The configuration tool is already running!Please do not run it again" \
    "$out/stderr" || fail "a second copy: standard error: $(cat "$out/stderr")"
  exec {HOLD[1]}>&-
  wait "$HOLD_PID" 2>/dev/null
fi

[ "$failures" -eq 0 ] && echo "all exits as expected"
exit $((failures != 0))
