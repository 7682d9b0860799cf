#pragma once

#include <chrono>
#include <memory>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_bytes.h"
#include "hid/hid_access.h"
#include "hid/write_failures.h"
#include "sim/sim_logger.h"

// A bus with one logger whose reactions the fuzzer's input chooses, as
// anything that shows the logger's USB identity may answer: each report the
// tool writes takes a byte of the script, which says how the logger reacts.
// By default (and once the script is used up) it reacts as the simulated
// logger does, keeping what it is sent; otherwise it answers nothing, a
// status code, a report of the script's bytes, its own answer with bytes
// changed or cut short, late, after an unasked report, or its write or the
// read after it fails, or it wedges (every write from then on fails, at once
// or each after the kernel's 5 s, until it is unplugged), or it goes away,
// for good or to come back. Beside
// it a second logger may be attached that is never opened (another program
// holds it).
//
// Not the simulated bus: its faults are switches on an honest logger, and it
// locks, times its answers and may write through threads of its own; here
// any byte may go anywhere, and nothing happens but what the script says.
//
// Single-threaded: the reader and the dialog run on the fuzzer's thread, and
// a read with nothing to deliver waits with the program's own wait, which
// the fuzzer's clock passes at once. Since nothing can arrive while the
// reader waits, a read with nothing on its way sleeps on to the end of the
// reader's whole wait at once, as a busy system may oversleep: the reader
// meets the same time-out it meets after its slices, in one of them.
class ScriptedLogger : public HidAccess {
public:
    ScriptedLogger(SimLogger logger, FuzzBytes& script) : logger_(std::move(logger)), script_(script) {}

    // How many openings are refused (as if not yet accessible) before one
    // succeeds, and how long the logger stays away when it restarts.
    int refusedOpens = 0;
    std::chrono::milliseconds restartDelay{300};

    void Plug(bool withSecond);
    void UnplugAll();
    // Attached now, or coming back after a restart or a replug.
    bool PresentOrReturning() const { return present_ || backAt_.has_value(); }

    std::vector<std::string> EnumerateLoggers() override;
    HidHandle OpenForReading(const std::string& path) override { return Open(path, true); }
    HidHandle OpenForWriting(const std::string& path) override { return Open(path, false); }
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override;
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override;
    bool WritePending(HidHandle handle) override;
    bool WritesFailing(HidHandle handle) override;
    void PostRead(HidHandle) override { readWaitEnds_ = Now() + std::chrono::milliseconds(READ_WAIT_MS); }
    ReadOutcome WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) override;
    bool DeviceStillPresent(const std::string& path) override;
    void Close(HidHandle handle) override;

private:
    struct Pending {
        MonotonicTime due;
        Report bytes;
        size_t length;
    };
    struct OpenHandle {
        HidHandle handle;
        unsigned generation;
        bool forReading;
    };

    HidHandle Open(const std::string& path, bool forReading);
    bool Alive(HidHandle handle, bool forReading) const;
    void ComeBack();
    void GoAway(std::optional<std::chrono::milliseconds> backAfter);
    void Deliver(const Report& bytes, size_t length = REPORT_SIZE,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    Report ScriptReport();
    // Takes the report as the script says; the outcome of its write.
    WriteResult Receive(const uint8_t* report);
    // Counts how a write ended, for WritesFailing.
    void Ended(const WriteResult& result);
    // A no-wait write to the wedged logger whose time has come has failed.
    void SettleHeldFailure();

    SimLogger logger_;
    FuzzBytes& script_;
    bool present_ = false;
    bool second_ = false;
    unsigned generation_ = 0;  // advanced by every unplug: older handles are dead
    std::optional<MonotonicTime> backAt_;
    std::vector<OpenHandle> handles_;
    HidHandle nextHandle_ = 1;
    std::deque<Pending> inbox_;
    int failedReads_ = 0;
    // Wedged: every write fails, each after this hold, until an unplug.
    std::optional<std::chrono::milliseconds> wedgedHold_;
    // When the no-wait write under way to the wedged logger fails.
    std::optional<MonotonicTime> heldFailureEnds_;
    HidHandle writeHandle_ = INVALID_HID_HANDLE;
    std::unique_ptr<WriteFailureRun> writeRun_ = std::make_unique<WriteFailureRun>();
    // Where the reader's wait for an answer ends: a second after it posted
    // its read, or after it wrote its last upgrade report.
    MonotonicTime readWaitEnds_{};
};
