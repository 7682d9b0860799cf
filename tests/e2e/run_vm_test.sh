#!/usr/bin/env bash
# Boots a small virtual machine with Debian's kernel and its USB gadget and
# HID modules, a busybox initramfs and the end-to-end programs, and runs the
# tool's HID link against a logger that is a real USB device on a virtual bus,
# then `datalogger-cli --all` over two such loggers, one of them upgraded with
# the stand-in images; the host's udev daemon and the project's rule give the
# loggers to a plain user, who plugs one in and out under `datalogger-cli
# watch`, with each plug's times measured.
#
# Usage: tests/e2e/run_vm_test.sh [build dir]   (default: build/ci, the plain
# run of scripts/test.sh)
# Exits 0 on PASS, 1 on FAIL; prints "SKIPPED: <reason>" and exits 77 when
# this machine cannot run the virtual machine at all, which ctest (the test
# e2e.hid_link_in_a_virtual_machine) counts as skipped, not passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
# Relative to the repository, or whole (as ctest gives it).
build=$(realpath "${1:-build/ci}")
kernel_dir=${E2E_KERNEL_DIR:-$root/build/e2e-kernel}    # filled by scripts/setup.sh
work=$root/build/e2e
time_limit=${E2E_TIME_LIMIT:-780}
# Plug cycles under `datalogger-cli watch`; the guest's init gets the number
# from the kernel's command line as an environment variable.
cycles=${E2E_CYCLES:-200}

skip() { echo "SKIPPED: end-to-end HID test: $1"; exit 77; }

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
command -v cpio >/dev/null || skip "cpio is not installed"
[ -x /bin/busybox ] || skip "busybox-static is not installed"
udevadm=$(command -v udevadm || ls /bin/udevadm /usr/bin/udevadm 2>/dev/null | head -n1 || true)
[ -n "$udevadm" ] || skip "udev is not installed"
vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-* 2>/dev/null | head -n1 || true)
[ -n "$vmlinuz" ] || skip "no Debian kernel under $kernel_dir (scripts/setup.sh fetches it)"
modules=$(ls -d "$kernel_dir"/lib/modules/*/kernel | head -n1)
programs="tests/e2e/e2e_gadget_logger tests/e2e/e2e_hid_link_test src/cli/datalogger-cli tests/e2e/e2e_plug_clock tests/e2e/e2e_plug_figures"
images_writer=tests/e2e/e2e_stand_in_images    # runs here, not in the guest
for program in $programs $images_writer; do
    [ -x "$build/$program" ] || { echo "FAIL: $build/$program is not built"; exit 1; }
done

# The initramfs: busybox, the modules, our programs and their libraries.
rm -rf "$work/root"
mkdir -p "$work/root"/{bin,dev,proc,sys,modules,e2e/firmware,etc/udev/rules.d,usr/bin,usr/lib/systemd}
cd "$work/root"
cp /bin/busybox bin/busybox
for m in usb-common usbcore hid hid-generic usbhid configfs udc-core libcomposite usb_f_hid dummy_hcd; do
    found=$(find "$modules" -name "$m.ko" | head -n1)
    [ -n "$found" ] || { echo "FAIL: module $m.ko not found under $modules"; exit 1; }
    cp "$found" modules/
done
# copy_libraries PROGRAM: the shared libraries PROGRAM loads, as ldd lists
# them (libudev among them, for the listing and udev's events).
copy_libraries() {
    ldd "$1" | grep -o '/[^ ]*' | while read -r lib; do
        mkdir -p ".$(dirname "$lib")"
        cp -L "$lib" ".$lib"
    done
}
for program in $programs; do
    cp "$build/$program" e2e/
    copy_libraries "e2e/$(basename "$program")"
done
# udev's daemon is udevadm called by another name. It reads the rule the
# build made and the package ships, and a test rule with the same match that gives the node to
# a group: the shipped one gives it to the user at the seat, through logind,
# which the guest has not.
cp "$udevadm" usr/bin/udevadm
ln -s /usr/bin/udevadm usr/lib/systemd/systemd-udevd
copy_libraries usr/bin/udevadm
shipped_rule=$build/res/70-datalogger-config.rules
cp "$shipped_rule" etc/udev/rules.d/
grep '^KERNEL==' "$shipped_rule" | sed 's/TAG+="uaccess"/GROUP="loggers", MODE="0660"/' > etc/udev/rules.d/71-e2e-loggers-group.rules
grep -q 'GROUP="loggers"' etc/udev/rules.d/71-e2e-loggers-group.rules ||
    { echo "FAIL: the shipped rule no longer ends in TAG+=\"uaccess\": the test rule could not be made from it"; exit 1; }
# The plain user the watch runs as: a technician in the loggers' group, with
# a home of their own (the tool keeps its guard there when the user has no
# /run/user/<uid>, as here, without logind).
printf 'root:x:0:0::/root:/bin/sh\ntech:x:1000:1000::/home/tech:/bin/sh\n' > etc/passwd
printf 'root:x:0:\ntech:x:1000:\nloggers:x:1001:tech\n' > etc/group
echo /bin/sh > etc/shells
"$build/$images_writer" e2e/firmware
# The gadget loggers are plugged in with the logger's identity as the build
# has it.
cp "$build/res/logger_identity.env" e2e/
# A vendor report descriptor: report id 1, 63-byte input and output reports.
printf '\x06\x00\xff\x09\x01\xa1\x01\x85\x01\x15\x00\x26\xff\x00\x75\x08\x95\x3f\x09\x01\x81\x02\x09\x01\x91\x02\xc0' \
    > e2e/report_desc.bin
cp "$root/tests/e2e/guest_init.sh" init
chmod +x init
find . | cpio -o -H newc --quiet | gzip -1 > "$work/initramfs.cpio.gz"
cd "$root"

# KVM hangs or aborts inside these machines: software emulation only.
echo "=== end-to-end HID test in a virtual machine (limit ${time_limit} s) ==="
start=$(date +%s)
set +e
timeout "$time_limit" qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nographic -no-reboot \
    -kernel "$vmlinuz" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 E2E_CYCLES=$cycles" </dev/null 2>&1 | tee "$work/console.log"
status=${PIPESTATUS[0]}
set -e
echo "end-to-end run: $(( $(date +%s) - start )) s (console in $work/console.log)"
if grep -q '^E2E-RESULT: PASS' "$work/console.log"; then
    echo "PASS: end-to-end HID test"
    exit 0
fi
[ "$status" -eq 124 ] && echo "FAIL: end-to-end HID test: no result within ${time_limit} s"
echo "FAIL: end-to-end HID test"
exit 1
