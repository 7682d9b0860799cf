#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack and checks it: the
# files it holds (exactly those a user installs, nothing built over the
# simulated logger), every icon's size, its control fields and version, that
# its postinst cannot fail an install, and what man (of its manual pages),
# lintian (no error, no warning), appstreamcli and desktop-file-validate say
# of it.
#
# Usage: tests/package/check_package.sh [build dir]   (default: build/ci, the
# plain run of scripts/test.sh)
# Exits 0 on PASS, 1 on FAIL; prints "SKIPPED: <reason>" and exits 77 where
# there is no dpkg-deb to build a Debian package with, which ctest (the test
# package.debian_package_check) counts as skipped, not passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/ci}")

command -v dpkg-deb >/dev/null || { echo "SKIPPED: Debian package check: dpkg-deb is not installed"; exit 77; }
for tool in cpack lintian appstreamcli desktop-file-validate file; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./scripts/setup.sh --tests installs it)"; exit 1; }
done
[ -f "$build/CPackConfig.cmake" ] || { echo "FAIL: $build is not a configured build tree"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack could not build the package"; exit 1; }
debs=("$work"/out/datalogger-config_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack wrote no datalogger-config_*.deb"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -e "$deb" "$work/control"

# Exactly what a user installs: a demo, a simulated logger, a stand-in
# firmware image or a test program in the package shows up here.
sizes="16 24 32 48 64 128 256"
expected=(
    usr/bin/datalogger-cli
    usr/bin/datalogger-config
    usr/lib/udev/rules.d/70-datalogger-config.rules
    usr/share/applications/datalogger-config.desktop
    usr/share/bash-completion/completions/datalogger-cli
    usr/share/datalogger-config/firmware/README
    usr/share/doc/datalogger-config/changelog.gz
    usr/share/doc/datalogger-config/README.user.md.gz
    usr/share/doc/datalogger-config/copyright
    usr/share/doc/datalogger-config/examples/cold-room.json
    usr/share/locale/en/LC_MESSAGES/datalogger-config.mo
    usr/share/man/man1/datalogger-cli.1.gz
    usr/share/man/man1/datalogger-config.1.gz
    usr/share/man/man5/datalogger-profile.5.gz
    usr/share/metainfo/io.github.datalogger_config.metainfo.xml
    usr/share/zsh/vendor-completions/_datalogger-cli
)
for size in $sizes; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/datalogger-config.png")
done
(cd "$work/tree" && find . ! -type d | sed 's|^\./||' | sort) >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u --label expected --label package "$work/expected" "$work/files" >"$work/files.diff" ||
    { cat "$work/files.diff"; fail "the package holds other files than those a user installs"; }

for program in datalogger-config datalogger-cli; do
    [ -x "$work/tree/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done
# The installed README tells of no program the package does not hold.
for program in datalogger-cli-sim datalogger-config-demo; do
    ! zgrep -q -- "$program" "$work/tree/usr/share/doc/datalogger-config/README.user.md.gz" ||
        fail "the installed README describes $program, which the package does not hold"
done

# The packaged programs look for the firmware images in the packaged folder
# (after the user's own): beside their own bin folder, wherever the tree is
# unpacked.
for program in datalogger-config datalogger-cli; do
    help=$("$work/tree/usr/bin/$program" --help 2>&1) || fail "usr/bin/$program --help fails"
    folder=$(printf '%s\n' "$help" | grep -oE '/[^ ;),]*/datalogger-config/firmware' | tail -n1)
    [ "$folder" = "$work/tree/usr/share/datalogger-config/firmware" ] ||
        fail "usr/bin/$program looks for its firmware in ${folder:-no folder it names}, not in the packaged usr/share/datalogger-config/firmware"
done
[ -d "$work/tree/usr/share/datalogger-config/firmware" ] || fail "the package makes no firmware folder"
for size in $sizes; do
    icon=$work/tree/usr/share/icons/hicolor/${size}x${size}/apps/datalogger-config.png
    [ -f "$icon" ] && { file -b "$icon" | grep -q "^PNG image data, $size x $size,"; } ||
        fail "the ${size}x${size} icon is not a $size x $size PNG"
done

# One version throughout: the project's, the package's, the changelog's top
# entry and the metainfo's newest release.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
package_version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(zcat "$work/tree/usr/share/doc/datalogger-config/changelog.gz" 2>/dev/null |
    sed -n '1s/^datalogger-config (\([^)]*\)).*/\1/p' || true)
metainfo_version=$(grep -o -m1 '<release version="[^"]*"' \
    "$work/tree/usr/share/metainfo/io.github.datalogger_config.metainfo.xml" | cut -d'"' -f2 || true)
[ "$package_version $changelog_version $metainfo_version" = "$project_version $project_version $project_version" ] ||
    fail "versions differ: project $project_version, package $package_version, changelog $changelog_version, metainfo $metainfo_version"

[ "$(dpkg-deb -f "$deb" Package)" = datalogger-config ] || fail "the package is not named datalogger-config"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "the package's section is not utils"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libhidapi-hidraw0 libsystemd0; do
    [[ "$depends" == *"$library"* ]] || fail "Depends names no $library (did dpkg-shlibdeps run?): $depends"
done
[[ ", $depends," == *", qt6-wayland,"* ]] || fail "Depends names no qt6-wayland (the Wayland platform plugin): $depends"

# The postinst reloads the udev rules and replays the hidraw nodes' events
# where udev runs, and there only; a udevadm that fails must not fail the
# install. It runs as dpkg runs it ("configure"), in a mount namespace of its
# own whose /run holds udev's control socket or not, with a udevadm that
# records its calls and fails.
postinst=$work/control/postinst
[ -x "$postinst" ] || fail "the package has no executable postinst"
mkdir "$work/stub"
printf '#!/bin/sh\necho "$*" >>"%s"\nexit 1\n' "$work/udevadm-calls" >"$work/stub/udevadm"
chmod +x "$work/stub/udevadm"
run_postinst() {  # $1: with-udev or without-udev
    rm -f "$work/udevadm-calls"
    touch "$work/udevadm-calls"
    unshare -rm sh -c 'mount -t tmpfs tmpfs /run &&
        if [ "$1" = with-udev ]; then
            mkdir /run/udev &&
            perl -MIO::Socket::UNIX -e "IO::Socket::UNIX->new(Local => q(/run/udev/control), Listen => 1) or die"
        fi && PATH="$2:$PATH" "$3" configure' sh "$1" "$work/stub" "$postinst"
}
if unshare -rm true 2>/dev/null; then
    run_postinst with-udev || fail "the postinst fails when udevadm does"
    printf '%s\n' "control --reload-rules" "trigger --subsystem-match=hidraw --action=change" |
        diff -u --label expected --label called - "$work/udevadm-calls" ||
        fail "the postinst does not reload the rules and replay the hidraw events where udev runs"
    run_postinst without-udev || fail "the postinst fails without udev"
    [ ! -s "$work/udevadm-calls" ] || fail "the postinst calls udevadm where udev does not run"
else
    echo "note: no mount namespace here: the postinst runs once, in this machine's state"
    PATH="$work/stub:$PATH" "$postinst" configure || fail "the postinst fails when udevadm does"
fi

# man's own warnings, as a user's man would say them (lintian's are only
# some of them).
echo "--- man --warnings"
for page in "$work"/tree/usr/share/man/man*/*.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; fail "man warns about ${page#"$work/tree/"}"; }
done
echo "--- lintian"
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error or a warning"
# validate-tree also finds the desktop entry the metainfo launches.
echo "--- appstreamcli validate-tree"
appstreamcli validate-tree --no-net "$work/tree" || fail "appstreamcli refuses the metainfo"
echo "--- desktop-file-validate"
desktop-file-validate "$work/tree/usr/share/applications/datalogger-config.desktop" ||
    fail "desktop-file-validate refuses the desktop entry"

[ "$failures" -eq 0 ] || { echo "FAIL: Debian package check ($failures failures)"; exit 1; }
echo "PASS: Debian package check"
