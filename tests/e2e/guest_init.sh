#!/bin/busybox sh
# The guest's first process: loads the USB and HID modules, makes a logger
# out of a configfs HID gadget on the dummy controller, runs the end-to-end
# test against it, then plugs a second, outdated logger on a second controller
# and configures both at once; prints each part's time and one result line
# for the host to read.
/bin/busybox --install -s /bin
export PATH=/bin

result() {
    echo "E2E-RESULT: $1"
    sync
    poweroff -f
    echo o > /proc/sysrq-trigger
}
fail() {
    echo "e2e guest: $1"
    result FAIL
}
# Seconds since boot, to the hundredth.
uptime_now() { cut -d' ' -f1 /proc/uptime; }
part_started=0
part() {
    now=$(uptime_now)
    [ "$part_started" = 0 ] || echo "e2e guest: part \"$part_name\": $(echo "$now $part_started" | awk '{printf "%.1f", $1 - $2}') s"
    part_name=$1
    part_started=$now
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
# The kernel does not mount it by itself (CONFIG_DEVTMPFS_MOUNT is off).
mount -t devtmpfs devtmpfs /dev
# What udev or systemd would make on a real system: the workers of `--all`
# read their profile as /dev/fd/N.
ln -s /proc/self/fd /dev/fd
# /run as a system has it: root's alone to write.
mkdir -p /tmp /run && mount -t tmpfs tmpfs /tmp && mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /home/tech && chown 1000:1000 /home/tech && chmod 700 /home/tech

part "one logger"
# Order matters: no modules.dep here. Without hid-generic no driver binds and
# no hidraw node appears. Two controllers: a second logger joins later.
for m in usb-common usbcore hid hid-generic usbhid configfs udc-core libcomposite usb_f_hid dummy_hcd; do
    parameters=
    [ "$m" = dummy_hcd ] && parameters=num=2
    insmod "/modules/$m.ko" $parameters || fail "insmod $m"
done
mount -t configfs configfs /sys/kernel/config || fail "configfs"
# udev's daemon, before any logger is plugged, as on a desktop: it gives each
# logger's node to the loggers' group once the kernel has made it root's.
/usr/lib/systemd/systemd-udevd --daemon || fail "systemd-udevd"
waited=0
while [ ! -e /run/udev/control ]; do
    [ "$waited" -ge 100 ] && fail "systemd-udevd did not start in 10 s"
    sleep 0.1
    waited=$((waited + 1))
done
LOGGERS_GID=1001
# The vendor, product and release the gadget loggers show, as the build has them.
. /e2e/logger_identity.env

# make_gadget NAME FUNCTION: a logger's USB side, not yet bound to a controller.
make_gadget() {
    gadget=/sys/kernel/config/usb_gadget/$1
    mkdir "$gadget" || fail "gadget $1"
    echo "0x$LOGGER_USB_VENDOR" > "$gadget/idVendor"
    echo "0x$LOGGER_USB_PRODUCT" > "$gadget/idProduct"
    echo "0x$LOGGER_USB_RELEASE" > "$gadget/bcdDevice"
    mkdir "$gadget/strings/0x409"
    echo "Data Logger" > "$gadget/strings/0x409/product"
    mkdir "$gadget/configs/c.1"
    function="$gadget/functions/$2"
    mkdir "$function" || fail "hid function of $1"
    echo 0 > "$function/protocol"
    echo 0 > "$function/subclass"
    echo 64 > "$function/report_length"
    cat /e2e/report_desc.bin > "$function/report_desc"
    ln -s "$function" "$gadget/configs/c.1/"
}

UDC=dummy_udc.0
G=/sys/kernel/config/usb_gadget/logger
make_gadget logger hid.usb0
echo "$UDC" > "$G/UDC" || fail "bind to $UDC"

waited=0
while [ ! -e /dev/hidraw0 ] || [ ! -e /dev/hidg0 ]; do
    [ "$waited" -ge 100 ] && fail "no /dev/hidraw0 or /dev/hidg0 after 10 s"
    sleep 0.1
    waited=$((waited + 1))
done
echo "e2e guest: $(cat /sys/class/hidraw/hidraw0/device/uevent | grep HID_ID)"

/e2e/e2e_gadget_logger --stamps /tmp/stamps.txt /dev/hidg0 "$G/UDC" "$UDC" &
E2E_UDC_FILE="$G/UDC" E2E_UDC="$UDC" /e2e/e2e_hid_link_test --gtest_color=no || result FAIL

# The command-line tool on the same logger: its settings as a profile, one
# of them changed, written and read back, and shown again.
/e2e/datalogger-cli show --json > /tmp/shown.json || fail "datalogger-cli show --json: status $?"
sed 's/"device_name": "[^"]*"/"device_name": "VM Logger"/' /tmp/shown.json > /tmp/profile.json
/e2e/datalogger-cli apply /tmp/profile.json > /tmp/applied.txt
status=$?
echo "e2e guest: datalogger-cli apply: $(cat /tmp/applied.txt) (status $status)"
[ "$status" -eq 0 ] && grep -q "written and verified" /tmp/applied.txt || fail "datalogger-cli apply"
/e2e/datalogger-cli show --json | grep -q '"device_name": "VM Logger"' || fail "datalogger-cli show after apply"

# Two loggers at once: the first, now current, is plugged; a second one
# with its own device ID and the old firmware comes on the second controller.
# One run writes both, upgrading the second through the kernel's stack while
# the first is written. The first, written by then, is pulled as the second
# restarts: the kernel hands out the lowest free hidraw number, so the
# second comes back on the first one's node, and is followed there.
part "two loggers at once"
SECOND_ID=E2E-0002
T=$(printf '\t')    # the result lines' separator
G2=/sys/kernel/config/usb_gadget/second
make_gadget second hid.usb1
echo dummy_udc.1 > "$G2/UDC" || fail "bind to dummy_udc.1"
waited=0
while [ "$(ls /sys/class/hidraw | wc -l)" -lt 2 ] || [ ! -e /dev/hidg1 ]; do
    [ "$waited" -ge 100 ] && fail "no second hidraw node or /dev/hidg1 after 10 s"
    sleep 0.1
    waited=$((waited + 1))
done
/e2e/e2e_gadget_logger --device-id "$SECOND_ID" --pull-on-restart "$G/UDC" /dev/hidg1 "$G2/UDC" dummy_udc.1 &
second_logger=$!
/e2e/datalogger-cli list > /tmp/listed.txt || fail "datalogger-cli list with two loggers: status $?"
grep -q "${T}V5.010$T.*$T$SECOND_ID$T" /tmp/listed.txt || { cat /tmp/listed.txt; fail "$SECOND_ID is not listed at V5.010"; }
sed 's/"device_name": "[^"]*"/"device_name": "VM Pair"/' /tmp/shown.json > /tmp/pair.json
/e2e/datalogger-cli --all --firmware-dir /e2e/firmware apply /tmp/pair.json > /tmp/pair.txt 2> /tmp/pair.err
status=$?
echo "e2e guest: datalogger-cli --all apply (status $status):"
cat /tmp/pair.txt
[ "$status" -eq 0 ] || { cat /tmp/pair.err; fail "datalogger-cli --all apply: status $status"; }
for id in SIM-0001 "$SECOND_ID"; do
    grep -q "$T$id${T}VM Pair${T}written and verified\$" /tmp/pair.txt || { cat /tmp/pair.err; fail "no written and verified line for $id"; }
done
/e2e/datalogger-cli list > /tmp/listed.txt || fail "datalogger-cli list with the first logger pulled: status $?"
echo "e2e guest: the first logger pulled while the second restarted: $(cat /tmp/listed.txt)"
grep -q "^/dev/hidraw0$T.*$T$SECOND_ID$T" /tmp/listed.txt || fail "$SECOND_ID did not come back on the pulled logger's node"
echo "$UDC" > "$G/UDC" || fail "plug the first logger again"
waited=0
while [ "$(ls /sys/class/hidraw | wc -l)" -lt 2 ]; do
    [ "$waited" -ge 100 ] && fail "the first logger has no node 10 s after it was plugged again"
    sleep 0.1
    waited=$((waited + 1))
done
/e2e/datalogger-cli list > /tmp/listed.txt || fail "datalogger-cli list after --all apply: status $?"
echo "e2e guest: datalogger-cli list:"
cat /tmp/listed.txt
# The last field, an upgrade due, is empty for a logger on current firmware.
grep -q "${T}V5.016$T.*$T$SECOND_ID${T}VM Pair${T}\$" /tmp/listed.txt || fail "$SECOND_ID does not read back upgraded and written"
[ "$(grep -c "${T}VM Pair${T}\$" /tmp/listed.txt)" -eq 2 ] || fail "datalogger-cli list does not show both loggers written"
# Plug cycles under `datalogger-cli watch`, run by a plain user whom udev's
# rule gives the logger: every plug is written and read back, whether or not
# the watch first met the node before udev had made it the user's, and
# nothing says the rule is missing. Each plug's times, from the bind to the
# node, to udev's event, to the link opened and to the block read, come from
# the plug clock, the tool's link trace and the gadget logger's stamps.
# The watching process keeps nothing of the loggers that have gone:
# its descriptors and threads after the last cycle are those after the 10th,
# its resident memory grows by at most 256 KiB from a quarter of the run to
# its end, and the kernel hands out only the first hidraw numbers (a node kept
# open would push them up). E2E_CYCLES comes from the kernel's command line.
part "plug cycles under watch"
cycles=${E2E_CYCLES:-200}
[ "$cycles" -ge 12 ] || fail "E2E_CYCLES=$cycles: at least 12 cycles are needed"
echo "" > "$G2/UDC" || fail "unbind the second logger"
sed 's/"device_name": "[^"]*"/"device_name": "VM Cycle"/' /tmp/shown.json > /tmp/cycle.json
: > /tmp/watch.txt    # there before the watch is, for the count below
su -s /bin/sh tech -c "export DATALOGGER_TRACE=/tmp/trace.txt; exec /e2e/datalogger-cli watch --quiet /tmp/cycle.json" \
    > /tmp/watch.txt 2> /tmp/watch.err &
watcher=$!
# lines N: waits up to 30 s for the watch's Nth line, which must be a success.
lines() {
    waited=0
    while [ "$(wc -l < /tmp/watch.txt)" -lt "$1" ]; do
        kill -0 "$watcher" 2>/dev/null || {
            wait "$watcher"
            ended=$?
            cat /tmp/watch.err
            dmesg | tail -n 5
            fail "datalogger-cli watch ended with status $ended before line $1"
        }
        [ "$waited" -ge 300 ] && { cat /tmp/watch.txt /tmp/watch.err; fail "no line $1 from datalogger-cli watch in 30 s"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    sed -n "${1}p" /tmp/watch.txt | grep -q "${T}SIM-0001${T}VM Cycle${T}written and verified\$" ||
        { cat /tmp/watch.txt /tmp/watch.err; fail "watch line $1 is not written and verified"; }
}
resident() { awk '/^VmRSS:/ {print $2}' "/proc/$watcher/status"; }
# settled_descriptors FILE: the watch's descriptors, listed into FILE, and
# counted. It closes a written logger's node after the logger's line, on the
# writer's thread: they are listed once no node is open any more.
settled_descriptors() {
    waited=0
    while ls -l "/proc/$watcher/fd" | grep -q hidraw && [ "$waited" -lt 50 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    ls -l "/proc/$watcher/fd" > "$1"
    grep -c ' -> ' "$1"
}
lines 1
quarter=$((cycles / 4))
[ "$quarter" -ge 10 ] || quarter=10
i=1
while [ "$i" -le "$cycles" ]; do
    echo "" > "$G/UDC" || fail "unplug, cycle $i"
    waited=0
    while [ -n "$(ls /sys/class/hidraw)" ]; do
        [ "$waited" -ge 100 ] && fail "the node stays after the unplug, cycle $i"
        sleep 0.05
        waited=$((waited + 1))
    done
    /e2e/e2e_plug_clock "$G/UDC" "$UDC" "$LOGGERS_GID" >> /tmp/plugs.txt || { tail -n1 /tmp/plugs.txt; fail "plug, cycle $i"; }
    lines $((i + 1))
    [ "$i" -eq 10 ] && descriptors10=$(settled_descriptors /tmp/descriptors10.txt) && threads10=$(ls "/proc/$watcher/task" | wc -l) &&
        watcher_uid=$(awk '/^Uid:/ {print $2}' "/proc/$watcher/status")
    [ "$i" -eq "$quarter" ] && resident_quarter=$(resident)
    i=$((i + 1))
done
descriptors=$(settled_descriptors /tmp/descriptors.txt)
threads=$(ls "/proc/$watcher/task" | wc -l)
resident_end=$(resident)
highest_node=$(cut -f1 /tmp/watch.txt | sed 's|/dev/hidraw||' | sort -n | tail -n1)
kill -INT "$watcher"
wait "$watcher"
echo "e2e guest: $cycles plug cycles: descriptors $descriptors10 after cycle 10, $descriptors after cycle $cycles;" \
     "threads $threads10 and $threads; resident memory $resident_quarter KiB after cycle $quarter," \
     "$resident_end KiB after cycle $cycles; highest node /dev/hidraw$highest_node"
[ "$descriptors" -eq "$descriptors10" ] || { cat /tmp/descriptors10.txt /tmp/descriptors.txt; fail "descriptors: $descriptors10 after cycle 10, $descriptors at the end"; }
[ "$threads" -eq "$threads10" ] || fail "threads: $threads10 after cycle 10, $threads at the end"
[ $((resident_end - resident_quarter)) -le 256 ] || fail "resident memory grew by $((resident_end - resident_quarter)) KiB"
[ "$highest_node" -le 2 ] || fail "the kernel handed out /dev/hidraw$highest_node"
[ "$watcher_uid" = 1000 ] || fail "the watch ran as uid $watcher_uid, not as the plain user"
! grep -i "may not open\|rule" /tmp/watch.err || fail "the watch said the logger may not be opened"
/e2e/e2e_plug_figures /tmp/plugs.txt /tmp/trace.txt /tmp/stamps.txt > /tmp/figures.txt
figures_status=$?
sed 's/^/e2e guest: /' /tmp/figures.txt
[ "$figures_status" -eq 0 ] || fail "a plug's times are missing from the trace"

# An upgrade pulled half-way: under watch, an older logger's gadget is unbound
# as about half of its image has arrived. The tool says so and holds no node
# of it; bound again, the logger, still on its old firmware, is upgraded from
# the start and written.
part "pulled mid-image"
PULLED_ID=E2E-0003
kill "$second_logger"
wait "$second_logger" 2>/dev/null
# The block is read in a few reports; the image is about a thousand more.
/e2e/e2e_gadget_logger --device-id "$PULLED_ID" --pull-at-report 500 /dev/hidg1 "$G2/UDC" dummy_udc.1 &
sed 's/"device_name": "[^"]*"/"device_name": "VM Pulled"/' /tmp/shown.json > /tmp/pulled.json
: > /tmp/pulled.txt
/e2e/datalogger-cli --firmware-dir /e2e/firmware watch /tmp/pulled.json > /tmp/pulled.txt 2> /tmp/pulled.err &
watcher=$!
# pulled_lines N: waits up to 60 s for the watch's Nth line about the logger.
pulled_lines() {
    waited=0
    while [ "$(grep -c "$T$PULLED_ID$T" /tmp/pulled.txt)" -lt "$1" ]; do
        kill -0 "$watcher" 2>/dev/null || { cat /tmp/pulled.txt /tmp/pulled.err; fail "datalogger-cli watch ended before line $1 of $PULLED_ID"; }
        [ "$waited" -ge 600 ] && { cat /tmp/pulled.txt /tmp/pulled.err; fail "no line $1 of $PULLED_ID from datalogger-cli watch in 60 s"; }
        sleep 0.1
        waited=$((waited + 1))
    done
}
echo dummy_udc.1 > "$G2/UDC" || fail "plug the logger to be pulled"
pulled_lines 1
echo "e2e guest: pulled mid-image: $(grep "$T$PULLED_ID$T" /tmp/pulled.txt | head -n1)"
grep -i "interrupt" /tmp/pulled.err | head -n 3
grep "$T$PULLED_ID$T" /tmp/pulled.txt | head -n1 | grep -q "${T}failed: upgrade interrupted" || { cat /tmp/pulled.txt /tmp/pulled.err; fail "the pulled logger is not a failed write"; }
grep -qi "interrupt" /tmp/pulled.err /tmp/pulled.txt || { cat /tmp/pulled.txt /tmp/pulled.err; fail "the tool does not say the upgrade was interrupted"; }
waited=0
while ls -l "/proc/$watcher/fd" | grep -q hidraw1; do
    [ "$waited" -ge 50 ] && { ls -l "/proc/$watcher/fd"; fail "the watch still holds the pulled logger's node"; }
    sleep 0.1
    waited=$((waited + 1))
done
echo dummy_udc.1 > "$G2/UDC" || fail "plug the pulled logger again"
pulled_lines 2
echo "e2e guest: plugged again: $(grep "$T$PULLED_ID$T" /tmp/pulled.txt | sed -n 2p)"
grep "$T$PULLED_ID$T" /tmp/pulled.txt | sed -n 2p | grep -q "${T}VM Pulled${T}written and verified\$" ||
    { cat /tmp/pulled.txt /tmp/pulled.err; fail "the pulled logger is not written once plugged again"; }
kill -INT "$watcher"
wait "$watcher"
/e2e/datalogger-cli list | grep -q "${T}V5.016$T.*$T$PULLED_ID${T}VM Pulled${T}\$" || fail "$PULLED_ID does not read back upgraded"
part end
result PASS
