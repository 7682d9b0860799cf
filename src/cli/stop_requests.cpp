#include "cli/stop_requests.h"

#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <ostream>
#include <thread>

#include "hid/link_state.h"
#include "platform/waits.h"

void StopRequests::Request(const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        if (why_.empty()) why_ = why;
    }
    count_.fetch_add(1, std::memory_order_acq_rel);
    // Waits that watch for a stop (watch's pause between looks) see it now.
    NotifyWaiters();
}

void StopRequests::Announce(std::ostream& err) {
    if (!Requested() || announced_.exchange(true)) return;
    err << "datalogger-cli: stopping: " << Why() << '\n' << std::flush;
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

void TakeStopSignals(StopRequests& stop) {
    signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, &stop] {
        pthread_setname_np(pthread_self(), "stop-signals");
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            const char* name = sigabbrev_np(signal);
            stop.Request(std::string("SIG") + (name ? name : std::to_string(signal).c_str()));
            // A second request ends an exchange under way at once, as if
            // the logger had gone; an image being sent is never cut short.
            if (stop.Count() >= 2 && !stop.ImageBeingSent()) {
                RequestLinkStop();
            }
        }
    }).detach();
}
