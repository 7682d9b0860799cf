#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

// How the command line is asked to stop: by a signal (SIGHUP when its
// terminal or ssh session goes, SIGINT, SIGTERM from `timeout` or a service
// manager) or by a standard output or error whose reader has gone. The first
// request lets the work under way end where no logger is half-written; a
// second ends it sooner, but never while a firmware image is being sent.
class StopRequests {
public:
    // From any thread; `why` says what asked ("SIGTERM").
    void Request(const std::string& why);
    int Count() const { return count_.load(std::memory_order_acquire); }
    bool Requested() const { return Count() > 0; }
    // What asked first.
    std::string Why() const;
    // Says on `err` that the run stops, and why: once for the whole run,
    // by whoever notices a request first; nothing while none was made.
    void Announce(std::ostream& err);

    // Says whether a firmware image is being sent: a second request then
    // waits for the image. Set while a logger's session runs, cleared (empty)
    // before it ends; called from the signal thread.
    void SetImageBeingSent(std::function<bool()> sending);
    bool ImageBeingSent() const;

private:
    std::atomic<int> count_{0};
    std::atomic<bool> announced_{false};
    mutable std::mutex mutex_;
    std::string why_;
    std::function<bool()> imageBeingSent_;
};

// Makes SIGHUP, SIGINT and SIGTERM stop requests on `stop`, taken on a thread
// of their own, and ignores SIGPIPE (a write to a closed pipe then fails with
// EPIPE, which the output streams take as a request). The three signals are
// blocked in the calling thread, and so in every thread it starts after this:
// call it before any other thread starts, so that no read or wait of the
// reader is ever cut short by a signal.
void TakeStopSignals(StopRequests& stop);
