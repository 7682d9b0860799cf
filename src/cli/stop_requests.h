#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

#include "platform/same_action.h"
#include "platform/waits.h"

// How the command line is asked to stop: by a signal (SIGHUP when its
// terminal or ssh session goes, SIGINT, SIGTERM from `timeout` or a service
// manager) or by a standard output or error whose reader has gone. The first
// request lets the work under way end where no logger is half-written; a
// second ends it sooner, but never while a firmware image is being sent nor
// between a configuration's first record and its closing command.
//
// One action of the user's is one request, however many signals it makes
// (SAME_ACTION_SPAN); and a worker of --all, which hears its parent's
// requests forwarded as well as its own signals, counts the larger of the
// two counts, never their sum.
class StopRequests {
public:
    // From any thread; `why` says what asked ("SIGTERM").
    void Request(const std::string& why);
    // The count of requests the parent of a worker has had, forwarded to it.
    void Forwarded(int parentCount, const std::string& why);
    int Count() const;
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

    // A worker of --all follows its parent, the process `parent`: the
    // parent's end is a request (the kernel signals it; one that ended
    // before this was called is found here). Forwarded counts are taken from
    // that process alone.
    void FollowParent(pid_t parent);
    pid_t Parent() const { return parent_.load(std::memory_order_acquire); }

private:
    // A second request ends an exchange under way at once, as if the logger
    // had gone; an image being sent is never cut short.
    void Counted();

    std::atomic<int> own_{0};
    std::atomic<int> forwarded_{0};
    std::atomic<bool> announced_{false};
    std::atomic<pid_t> parent_{0};
    mutable std::mutex mutex_;
    std::string why_;
    MonotonicTime lastRequest_{};
    std::function<bool()> imageBeingSent_;
};

// Makes SIGHUP, SIGINT and SIGTERM stop requests on `stop`, taken on a thread
// of their own, and ignores SIGPIPE (a write to a closed pipe then fails with
// EPIPE, which the output streams take as a request). The three signals are
// blocked in the calling thread, and so in every thread it starts after this:
// call it before any other thread starts, so that no read or wait of the
// reader is ever cut short by a signal. A SIGTERM queued with a value by the
// parent of a worker (sigqueue) carries the parent's count of requests.
void TakeStopSignals(StopRequests& stop);

// Tells a worker of --all, process `worker`, that this process has had
// `count` stop requests.
void ForwardStopRequests(pid_t worker, int count);
