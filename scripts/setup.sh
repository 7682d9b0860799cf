#!/usr/bin/env bash
# Installs the Debian packages the tool needs to be built and run. With
# --screenshot also a virtual X server and a screenshot tool (to run the
# window without a display); with --tests also everything the test suite
# needs (the fuzzers' compiler, the window tests' X server, the virtual
# machine and its kernel, the Debian package's checks).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

with_tests=false
with_screenshot=false
case "${1:-}" in
  --tests) with_tests=true; with_screenshot=true ;;
  --screenshot) with_screenshot=true ;;
  "") ;;
  *) echo "usage: $0 [--tests|--screenshot]" >&2; exit 2 ;;
esac

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # GUI and USB HID, and the hot-plug watch
  qt6-base-dev libhidapi-dev libudev-dev
  # settings profiles (JSON) and the command-line tool's options
  nlohmann-json3-dev libcli11-dev
  # udev.pc, which tells the install where udev reads its rules
  udev
  # sd-bus, through which an upgrade asks logind to hold off sleep and
  # shutdown
  libsystemd-dev
  # SHA-256 of the firmware images sent, for the --log file
  nettle-dev
  # msgfmt, which compiles the catalogue of the English shown beside the
  # logger's Chinese texts (po/*.po)
  gettext
  # the Debian package: cpack has dpkg-shlibdeps (which needs file) compute
  # its dependencies
  dpkg-dev file
  # a font for the logger's Chinese texts
  fonts-noto-cjk
)
if $with_screenshot; then
  packages+=(xvfb xdotool imagemagick)
fi
if $with_tests; then
  packages+=(
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # fuzzers (libFuzzer comes with clang)
    clang libclang-rt-dev
    # end-to-end test over the kernel's USB HID stack, in a virtual machine
    qemu-system-x86 busybox-static cpio
    # ... where udev's daemon gives the plugged loggers to a plain user
    udev
    # the time zones the clock tests move through
    tzdata
    # a D-Bus daemon of the tests' own, where a stand-in login manager
    # answers for logind
    dbus-daemon
    # the Debian package's checks: Debian policy, the desktop entry, the
    # AppStream metadata
    lintian desktop-file-utils appstream
    # the zsh completion's check, which types into an interactive zsh
    zsh
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

$with_tests || exit 0

# The virtual machine's kernel and modules: Debian's linux-image-amd64,
# unpacked into the build tree, never installed (that would run the initramfs
# and boot-loader hooks of this machine).
kernel_dir="$(dirname "$0")/../build/e2e-kernel"
if ! ls "$kernel_dir"/boot/vmlinuz-* >/dev/null 2>&1; then
  image=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
  download=$(mktemp -d)
  chmod 755 "$download"
  if [ -n "$image" ] && (cd "$download" && apt-get download "$image" >/dev/null 2>&1); then
    mkdir -p "$kernel_dir"
    dpkg -x "$download"/*.deb "$kernel_dir"
  else
    echo "setup: could not fetch Debian's kernel package; the end-to-end test will be skipped"
  fi
  rm -rf "$download"
fi
