#!/usr/bin/env bash
# Sets up, builds and starts the tool: the real one when a logger is attached,
# otherwise the demo, whose simulated logger is plugged in a second after the
# window opens. Without a display the window runs under a virtual X server and
# a screenshot of it is saved.
set -euo pipefail
cd "$(dirname "$0")/.."

headless=false
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || headless=true
if $headless; then ./scripts/setup.sh --screenshot; else ./scripts/setup.sh; fi
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)" --target datalogger-config datalogger-config-demo
bin=build/app/src/ui

# A logger is a hidraw node on USB (bus 0003) of the logger's vendor and
# product, which the build says in logger_identity.env.
source build/app/res/logger_identity.env
if cat /sys/class/hidraw/hidraw*/device/uevent 2>/dev/null |
    grep -qi "HID_ID=0003:0000$LOGGER_USB_VENDOR:0000$LOGGER_USB_PRODUCT"; then
  program=datalogger-config
  echo "A logger is attached: starting the configuration tool ($program)."
else
  program=datalogger-config-demo
  echo "No logger attached: starting the demo ($program); its simulated logger is plugged in a second after start."
fi

if ! $headless; then
  exec "$bin/$program" "$@"
fi

mkdir -p build/screenshots
shot="$PWD/build/screenshots/$program.png"
echo "No display: running the window under Xvfb for a screenshot."
tests/ui/with_xvfb.sh bash -c '
  "$1" "${@:3}" & tool=$!
  timeout 20 xdotool search --sync --name "Datalogger  Configuration Tool" >/dev/null || true
  sleep 3   # the demo plugs its logger after a second; the form is loaded by then
  import -window root "$2"
  kill "$tool"; wait "$tool" 2>/dev/null || true
' run "$PWD/$bin/$program" "$shot" "$@"
echo "Screenshot saved: $shot"
