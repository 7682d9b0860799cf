/*
 * Counts stop requests and keeps the first reason given. From the second request on, exchanges are
 * cut short unless an image is being sent. A detached thread waits for the three signals and
 * routes each one to Request or Forwarded. The mutex guards the reason, the last request's time
 * and the image callback, while the counts are atomics.
 */
#include "cli/stop_requests.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <thread>

#include "cli/result_printer.h"
#include "dialog/usb_dlg.h"

namespace {
// What the kernel sends a worker whose parent has ended.
constexpr int PARENT_ENDED_SIGNAL = SIGHUP;
}  // namespace

void StopRequests::Request(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (why_.empty()) why_ = why;
        const MonotonicTime now = Now();
        // A request within SAME_ACTION_SPAN of the previous one, once one was counted, only moves
        // the time on: two signals from one keypress count once.
        const bool sameAction = own_.load() > 0 && now - lastRequest_ < SAME_ACTION_SPAN;
        lastRequest_ = now;
        if (sameAction) return;
        own_.fetch_add(1, std::memory_order_acq_rel);
    }
    Counted();
}

void StopRequests::Forwarded(int parentCount, const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (why_.empty()) why_ = why;
        int seen = forwarded_.load();
        // Raises forwarded_ only to a larger count, so a late or repeated forward never lowers it;
        // a failed exchange reloads `seen`.
        while (parentCount > seen && !forwarded_.compare_exchange_weak(seen, parentCount)) {
        }
    }
    Counted();
}

int StopRequests::Count() const {
    return std::max(own_.load(std::memory_order_acquire), forwarded_.load(std::memory_order_acquire));
}

void StopRequests::Counted() {
    // Checked on each count, so a third request made after the image is sent still stops the
    // exchanges.
    if (Count() >= 2 && !ImageBeingSent()) CUSBDlg::StopExchanges();
    // Waits that watch for a stop (watch's pause between looks) see it now.
    NotifyWaiters();
}

void StopRequests::Announce(std::ostream& err) {
    // The exchange tests and sets at once, so two threads that notice together print the line only
    // once.
    if (!Requested() || announced_.exchange(true)) return;
    ToolSays(err) << "stopping: " << Why() << '\n' << std::flush;
}

void StopRequests::SetImageBeingSent(std::function<bool()> sending) {
    std::lock_guard lock(mutex_);
    imageBeingSent_ = std::move(sending);
}

bool StopRequests::ImageBeingSent() const {
    std::lock_guard lock(mutex_);
    return imageBeingSent_ && imageBeingSent_();
}

std::string StopRequests::Why() const {
    std::lock_guard lock(mutex_);
    return why_;
}

void StopRequests::FollowParent(pid_t parent) {
    parent_.store(parent, std::memory_order_release);
    prctl(PR_SET_PDEATHSIG, PARENT_ENDED_SIGNAL);
    // Ended before the kernel was told to say so.
    if (getppid() != parent) Request("the parent process ended");
}

void TakeStopSignals(StopRequests& stop) {
    signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocked rather than handled, so that sigwaitinfo below takes them and no other thread's call
    // fails with EINTR.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, &stop] {
        pthread_setname_np(pthread_self(), "stop-signals");
        for (;;) {
            siginfo_t info{};
            const int signal = sigwaitinfo(&set, &info);
            if (signal < 0) continue;
            const char* name = sigabbrev_np(signal);
            const std::string why = std::string("SIG") + (name ? name : std::to_string(signal).c_str());
            const pid_t parent = stop.Parent();
            // Only a SIGTERM queued by the recorded parent is a forward; a plain SIGTERM, even
            // from the parent, is this process's own request.
            if (parent > 0 && info.si_code == SI_QUEUE && info.si_pid == parent) {
                stop.Forwarded(info.si_value.sival_int, why);
            } else if (parent > 0 && signal == PARENT_ENDED_SIGNAL && getppid() != parent) {
                stop.Request("the parent process ended");
            } else {
                stop.Request(why);
            }
        }
    }).detach();
}

void ForwardStopRequests(pid_t worker, int count) {
    sigval value{};
    value.sival_int = count;
    // Sends the whole count rather than an increase, so the worker keeps the larger of its counts.
    sigqueue(worker, SIGTERM, value);
}
