/*
 * Forwards each HID call to the inner access and appends one trace line per opening, refusal,
 * write, read and close. Openings are timed around the inner call and stamped with their start,
 * and Line stamps each event with the monotonic clock and the pid. After one short or failed
 * write, tracing stops for good.
 */
#include "hid/traced_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

timespec MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// The report's second byte as two hex digits, e.g. 0x91 gives "91"; the buffer holds both digits
// and the terminator.
std::string Code(const uint8_t* report) {
    char code[3];
    std::snprintf(code, sizeof code, "%02x", report[1]);
    return code;
}

// The trace's word for why an opening was refused: what the opening met, so
// that a node udev has not finished with is one not this user's.
const char* RefusalWord(std::optional<OpenRefusal> refusal) {
    // NotYetSettled shares NotPermitted's word; no refusal, or any other one, reads "failed".
    if (refusal == OpenRefusal::NotPermitted || refusal == OpenRefusal::NotYetSettled) return "not-permitted";
    if (refusal == OpenRefusal::NotSeated) return "not-seated";
    if (refusal == OpenRefusal::HeldElsewhere) return "held-elsewhere";
    return "failed";
}

}  // namespace

TracedAccess::TracedAccess(HidAccess& inner, int fd) : ForwardingAccess(inner), fd_(fd) {
    Line("# datalogger link trace: seconds (CLOCK_MONOTONIC) pid event node|handle detail");
}

TracedAccess::~TracedAccess() { close(fd_); }

std::unique_ptr<TracedAccess> TracedAccess::Open(HidAccess& inner, const std::string& file, std::string& error) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open the trace " + file + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<TracedAccess>(inner, fd);
}

HidHandle TracedAccess::OpenForReading(const std::string& path) {
    const timespec began = MonotonicNow();
    return Opened(path, "read", began, inner_.OpenForReading(path));
}

HidHandle TracedAccess::OpenForWriting(const std::string& path) {
    const timespec began = MonotonicNow();
    return Opened(path, "write", began, inner_.OpenForWriting(path));
}

HidHandle TracedAccess::Opened(const std::string& path, const char* direction, const timespec& began,
                               HidHandle handle) {
    const timespec ended = MonotonicNow();
    char took[32];
    // Elapsed milliseconds from the two stamps: began 5.000900000 s and ended 5.052104000 s give 0
    // * 1e3 + 51204000 / 1e6 = 51.204, printed " 51.204". The seconds term makes up for a negative
    // nanosecond difference.
    std::snprintf(took, sizeof took, " %.3f",
                  static_cast<double>(ended.tv_sec - began.tv_sec) * 1e3 +
                      static_cast<double>(ended.tv_nsec - began.tv_nsec) / 1e6);
    if (handle != INVALID_HID_HANDLE) {
        Line("open " + path + ' ' + direction + ' ' + std::to_string(handle) + took, &began);
    } else {
        // The inner access is asked only after the refusal, so the word follows its error recorded
        // for this path.
        Line("refused " + path + ' ' + direction + ' ' + RefusalWord(inner_.OpenRefused(path)) + took, &began);
    }
    return handle;
}

WriteResult TracedAccess::WriteReport(HidHandle handle, const uint8_t* report) {
    // Stamped as the report leaves: a write may be held for seconds.
    Line("write " + std::to_string(handle) + ' ' + Code(report));
    return inner_.WriteReport(handle, report);
}

int TracedAccess::WriteReportNoWait(HidHandle handle, const uint8_t* report) {
    Line("write " + std::to_string(handle) + ' ' + Code(report));
    return inner_.WriteReportNoWait(handle, report);
}

ReadOutcome TracedAccess::WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) {
    const ReadOutcome outcome = inner_.WaitRead(handle, into, count, timeoutMs);
    // Only reads that brought bytes are traced; time-outs and completions with no bytes leave no
    // line.
    if (outcome == ReadOutcome::Completed && count > 0) Line("read " + std::to_string(handle) + ' ' + Code(into));
    return outcome;
}

void TracedAccess::Close(HidHandle handle) {
    // Closed before the line, so the stamp falls after the close has ended.
    inner_.Close(handle);
    Line("close " + std::to_string(handle));
}

void TracedAccess::Line(const std::string& event, const timespec* at) {
    // Relaxed order is enough, because the flag only stops later lines and a line racing it may
    // still be written.
    if (failed_.load(std::memory_order_relaxed)) return;
    const timespec now = at ? *at : MonotonicNow();
    char stamp[48];
    // Seconds and microseconds, e.g. 812 s and 403116789 ns give "812.403116", then the pid.
    std::snprintf(stamp, sizeof stamp, "%lld.%06ld %d ", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                  static_cast<int>(getpid()));
    // The header line, starting with '#', is written without a stamp.
    const std::string line = (event[0] == '#' ? event : stamp + event) + '\n';
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        // A full disk or a closed pipe ends the trace, not the run.
        failed_.store(true, std::memory_order_relaxed);
    }
}
