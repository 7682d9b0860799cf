#!/usr/bin/env bash
# A window told to end from outside in the middle of a firmware image lets
# the logger have the whole image and its restart first: when its X server
# goes (Qt's xcb platform then ends the process, status 1), and on SIGTERM,
# SIGHUP and SIGINT (then the logger's settings are written too, and the
# window ends as on its close box, status 0). No box waits for a person then:
# a refused image is said on standard error. Outside an image a signal ends
# the window at once. Runs under with_xvfb.sh (XVFB_PID is its X server).
# Arguments: window_end_program, then the case: display or signals.
set -u
# Job control: a background job of a shell without it would ignore SIGINT.
set -m
program=$1
case=$2
failures=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# start MODE: the program in the background, as $pid.
start() {
  # Gone first: the last run's lines must not be taken for this one's.
  rm -f "$out/stdout" "$out/stderr" "$out/record"
  "$program" "$out/record" "$1" >"$out/stdout" 2>"$out/stderr" &
  pid=$!
}

# await LINE: until the program says LINE; false if it ended first. The limit
# only keeps a hung program from holding the test.
await() {
  local tries=0
  until grep -qx "$1" "$out/stdout" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    tries=$((tries + 1))
    [ "$tries" -le 1200 ] || return 1
    sleep 0.1
  done
}

# finish NAME STATUS: the program's end and its status. The limit only keeps
# a hung program from holding the test.
finish() {
  local tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -le 1200 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$1: did not end"
    kill -s KILL "$pid"
  fi
  wait "$pid"
  local got=$?
  [ "$got" -eq "$2" ] || fail "$1: status $got, not $2; standard error: $(cat "$out/stderr")"
}

# The image's 1043 blocks (offsets 0 to 0xe3f0) and its close (0xe400), each
# at least once.
whole_image() { [ "$(awk '$1 == "93"' "$out/record" | sort -u | wc -l)" -eq 1044 ]; }
# The restart went out (after the whole image), and, when asked, the
# settings' closing command after it.
restarted() { grep -q '^7f ' "$out/record"; }
configured_after_restart() { sed -n '/^7f /,$p' "$out/record" | grep -q '^94 '; }

# upgrade_stopped NAME HOW: the program sends an image, stalls at block 300,
# and is ended by HOW (display, or a signal's name).
upgrade_stopped() {
  local name=$1 how=$2 mode=${3:-upgrade}
  start "$mode"
  if ! await stalled; then
    fail "$name: the image did not reach block 300: $(cat "$out/stderr")"
    kill "$pid" 2>/dev/null
    wait "$pid"
    return
  fi
  if [ "$how" = display ]; then kill "$XVFB_PID"; else kill -s "$how" "$pid"; fi
}

case $case in
display)
  upgrade_stopped "X server gone" display
  finish "X server gone" 1
  whole_image || fail "X server gone: the logger did not receive the whole image"
  restarted || fail "X server gone: the logger was not restarted"
  ;;
display-refused)
  upgrade_stopped "X server gone, image refused" display refused
  finish "X server gone, image refused" 1
  grep -q "升级操作被拒绝!" "$out/stderr" || fail "X server gone, image refused: not said: $(cat "$out/stderr")"
  restarted && fail "X server gone, image refused: restarted"
  ;;
signals)
  for signal in TERM HUP INT; do
    upgrade_stopped "SIG$signal" "$signal"
    finish "SIG$signal" 0
    whole_image || fail "SIG$signal: the logger did not receive the whole image"
    restarted || fail "SIG$signal: the logger was not restarted"
    configured_after_restart || fail "SIG$signal: the logger was not configured after its restart"
  done
  start idle
  if await loaded; then
    kill -s TERM "$pid"
    finish "SIGTERM outside an image" 0
    grep -q '^93 ' "$out/record" && fail "SIGTERM outside an image: an image was sent"
  else
    fail "the logger was not loaded: $(cat "$out/stderr")"
    kill "$pid" 2>/dev/null
  fi
  ;;
*)
  echo "unknown case $case" >&2
  exit 2
  ;;
esac

[ "$failures" -eq 0 ] && echo "the image and its restart were finished in every case"
exit $((failures != 0))
