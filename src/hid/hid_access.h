#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "hid/logger_identity.h"
#include "platform/waits.h"

// At most this many matching paths are kept by one enumeration.
constexpr int MAX_DEVICES = 27;

// Every report, input and output, is this long, report id included.
constexpr size_t REPORT_SIZE = 64;

// An open device handle. Handles are never reused within a run, so a handle
// that was closed stays invalid even after the same device comes back.
using HidHandle = std::int64_t;
constexpr HidHandle INVALID_HID_HANDLE = -1;

// What a write of one report led to.
enum class WriteOutcome {
    FailedAtOnce,   // the write was refused before it could be pending
    Completed,      // it completed within 500 ms; see countFetched and count
    NotCompleted,   // it did not complete within 500 ms
    WaitFailed,     // the wait for the completion ended otherwise
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::FailedAtOnce;
    bool countFetched = false;  // only for Completed: the byte count could be fetched
    uint32_t count = 0;         // only for Completed with countFetched
};

// What the wait for a posted read led to.
enum class ReadOutcome {
    Completed,  // a read completed; its byte count may be short (0 when the device went away)
    TimedOut,   // nothing within the time asked for
    WaitFailed, // the wait ended otherwise
};

constexpr int READ_WAIT_MS = 1000;
// The longest single WaitRead of the reader.
constexpr int READ_SLICE_MS = 50;
constexpr int WRITE_WAIT_MS = 500;

// Why a logger's node could not be opened.
enum class OpenRefusal {
    Gone,           // nothing is there (any more)
    // This user may not open the node (it is not the user's), and udev's
    // daemon has finished with it (its rules, the permissions among them, are
    // applied) or none runs to wait for: the node will keep the refusal.
    NotPermitted,
    // The same while udev's daemon is still busy with the node: the rule that
    // makes it the user's may yet be applied.
    NotYetSettled,
    // The node is not this user's although the rule that gives it to the
    // user at the machine's own seat is applied (udev tagged it "uaccess"):
    // logind gives it only to the active user of a seat, and this user is
    // not one (logged in over SSH, or in the background). Only the seat's
    // user, or another rule, can change that.
    NotSeated,
    HeldElsewhere,  // another program holds the logger; it is not this user's to share
    Failed,         // anything else
};

// This user may not open the node (as against its being busy, gone or
// failing): the one kind of refusal the user is told why and how to mend.
constexpr bool RefusesThisUser(OpenRefusal refusal) {
    return refusal == OpenRefusal::NotPermitted || refusal == OpenRefusal::NotYetSettled ||
           refusal == OpenRefusal::NotSeated;
}

// One HID interface as an enumeration reports it.
struct HidDeviceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t releaseNumber = 0;
    // The USB device the interface belongs to (its sysfs folder); empty when
    // unknown, and the path then stands for a device of its own.
    std::string usbDevice;
};

// The paths of the matching loggers among `devices`: vendor id, product id and
// release number all equal to the logger's; one path for each logger, the
// lowest-numbered node of its USB device (a logger is a USB device, whatever
// number of HID interfaces it shows), in node-number order (/dev/hidraw9
// before /dev/hidraw10) so that the order is stable from one enumeration to
// the next; at most MAX_DEVICES.
std::vector<std::string> SelectLoggerPaths(const std::vector<HidDeviceInfo>& devices);

// The device operations the link needs, and nothing else. One realisation
// talks to real hardware through hidapi, another to simulated loggers.
//
// Threads: enumeration, opening, reads, the presence test and closing run on
// the reader thread; writes run on whichever thread sends. A handle may be
// closed while another thread is about to write through it: the write must
// then fail at once, never touch a freed device.
class HidAccess {
public:
    virtual ~HidAccess() = default;

    // Paths of all present matching devices (SelectLoggerPaths). Never fails.
    virtual std::vector<std::string> EnumerateLoggers() = 0;

    // INVALID_HID_HANDLE when the device cannot be opened.
    virtual HidHandle OpenForReading(const std::string& path) = 0;
    virtual HidHandle OpenForWriting(const std::string& path) = 0;

    // Writes one REPORT_SIZE report and waits up to WRITE_WAIT_MS for it.
    virtual WriteResult WriteReport(HidHandle handle, const uint8_t* report) = 0;

    // Hands one report to the device without waiting: 0, or -1 on an
    // immediate failure. A failure after that shows in WritesFailing.
    virtual int WriteReportNoWait(HidHandle handle, const uint8_t* report) = 0;

    // A write on `handle` has not ended yet: one handed over without waiting,
    // or one WriteReport gave up waiting for. On hidraw such a write can take
    // up to 5 s (a logger holds writes while it erases its flash). A report
    // is answered only after its write has ended, so its answer's time limit
    // runs from then, and a report still pending is never written again. A
    // realisation whose writes end before they return has none.
    virtual bool WritePending(HidHandle /*handle*/) { return false; }

    // The writes on `handle` have kept ending in errors, with no success
    // between them, for 3 s (two failures at least): a logger that stays
    // attached but refuses every report (a wedged endpoint). The reader lets
    // go of it as of a logger that was unplugged. A write still pending
    // never counts.
    virtual bool WritesFailing(HidHandle /*handle*/) { return false; }

    // Makes sure the next input report will be caught. Reports that arrive
    // between two reads must not be lost.
    virtual void PostRead(HidHandle handle) = 0;

    // Waits up to `timeoutMs` for one input report and copies it, whole, to
    // `into` (REPORT_SIZE bytes). A time-out delivers nothing. The reader
    // waits out its READ_WAIT_MS in such slices, so that it can take work and
    // stop requests between them.
    virtual ReadOutcome WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) = 0;

    // True while the device at `path` is attached and its handles are alive.
    virtual bool DeviceStillPresent(const std::string& path) = 0;

    virtual void Close(HidHandle handle) = 0;

    // Ends any WaitRead in progress early (as a time-out), so that the reader
    // takes a stop request or new work at once; a realisation that cannot do
    // this lets the slice run out.
    virtual void InterruptReads() {}

    // Hot-plug. A realisation that is told when HID devices come and go
    // (udev's hidraw events) counts those changes, so that the reader
    // enumerates when something changed instead of on a short period. One
    // that is not told returns false here, and the reader looks on its own.
    virtual bool WatchesDeviceChanges() { return false; }
    // The changes counted so far; read before an enumeration, so that a
    // change during it is not missed.
    virtual uint64_t DeviceChanges() { return 0; }

    // Why the last opening of `path` was refused, as things stand now (a
    // holder that has let go no longer holds it); nothing when that opening
    // succeeded or none was made. A realisation that plays its devices may
    // answer with what an opening would meet now.
    virtual std::optional<OpenRefusal> OpenRefused(const std::string& /*path*/) { return std::nullopt; }

    // What tells the device at `path` from one plugged at the same path
    // before or after it (a node's path is reused once its device has gone);
    // empty when nothing is there or it cannot be told.
    virtual std::string PlugIdentity(const std::string& path) {
        (void)path;
        return {};
    }
    // The USB device the logger at `path` is, as its place on the bus names
    // it (the port it is plugged into, not the node): the same when the
    // logger comes back from a restart on another node; empty when it
    // cannot be told.
    virtual std::string UsbDevice(const std::string& path) {
        (void)path;
        return {};
    }
    // Waits until DeviceChanges() differs from `seen`, `until` has passed on
    // the program's clock, or `stop` is requested; true on a change.
    virtual bool WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop);
};

// The realisation in use. Set once before the reader thread starts.
void SetHidAccess(HidAccess* access);
HidAccess& Hid();
// The same, or null when none is set.
HidAccess* HidIfSet();
