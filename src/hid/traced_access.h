#pragma once

#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid/forwarding_access.h"

// The HID access of another realisation, with a line written to a trace for
// each opening, report and closing as it happens: the time on the system's
// monotonic clock, the process, the event, and the node or handle with the
// report's code. The trace tells where the time of a plug or an exchange
// goes (the bus's waits against the tool's own) and how an opening was
// refused; it is kept only when asked for (DATALOGGER_TRACE), and a trace that
// cannot be written is given up, never the run.
//
//   # datalogger link trace: seconds (CLOCK_MONOTONIC) pid event node|handle detail
//   812.403116 214 open /dev/hidraw0 read 3 51.204
//   812.454390 214 refused /dev/hidraw0 write not-permitted 0.088
//   812.404021 214 write 3 91
//   812.409877 214 read 2 91
//   812.512655 214 close 3
//
// An opening, or its refusal, is stamped as it began, with the milliseconds
// it took last: the kernel may take its time over a first opening. A
// refusal is "not-permitted" (the node is not this user's, or not yet),
// "held-elsewhere" (another program holds the logger) or "failed". A write
// is stamped as it began, a read as its report came.
class TracedAccess : public ForwardingAccess {
public:
    // Appends to the open descriptor `fd`, which it then owns.
    TracedAccess(HidAccess& inner, int fd);
    ~TracedAccess() override;
    TracedAccess(const TracedAccess&) = delete;
    TracedAccess& operator=(const TracedAccess&) = delete;

    // The trace named by `file` (appended to), over `inner`; null with
    // `error` set when the file cannot be opened.
    static std::unique_ptr<TracedAccess> Open(HidAccess& inner, const std::string& file, std::string& error);

    HidHandle OpenForReading(const std::string& path) override;
    HidHandle OpenForWriting(const std::string& path) override;
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override;
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override;
    ReadOutcome WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) override;
    void Close(HidHandle handle) override;

private:
    HidHandle Opened(const std::string& path, const char* direction, const timespec& began, HidHandle handle);
    // One line, stamped `at` (now when not given); a single write, so that
    // lines of several threads or processes on the same file never
    // interleave.
    void Line(const std::string& event, const timespec* at = nullptr);

    const int fd_;
    std::atomic<bool> failed_{false};
};
