#include "ui/window_stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>
#include <thread>
#include <utility>

#include "platform/same_action.h"

int WindowStopRequests::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void WindowStopRequests::SetReceiver(QObject* receiver, std::function<void()> onRequest) {
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        receiver_ = receiver;
        onRequest_ = std::move(onRequest);
        pending = count_ > 0 && receiver_;
    }
    if (pending) Deliver();
}

void WindowStopRequests::Request() {
    {
        std::lock_guard lock(mutex_);
        const MonotonicTime now = Now();
        const bool sameAction = count_ > 0 && now - last_ < SAME_ACTION_SPAN;
        last_ = now;
        if (sameAction) return;
        ++count_;
    }
    Deliver();
}

void WindowStopRequests::Deliver() {
    std::lock_guard lock(mutex_);
    if (!receiver_ || !onRequest_) return;
    // Looked up again on the receiver's thread: the receiver may have been
    // replaced (or gone) meanwhile.
    QMetaObject::invokeMethod(
        receiver_,
        [this] {
            std::function<void()> onRequest;
            {
                std::lock_guard now(mutex_);
                onRequest = onRequest_;
            }
            if (onRequest) onRequest();
        },
        Qt::QueuedConnection);
}

WindowStopRequests& WindowStops() {
    // Never destroyed: the signal thread may use it until the process ends.
    static auto* requests = new WindowStopRequests;
    return *requests;
}

void TakeWindowStopSignals() {
    signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (const int taken : {SIGHUP, SIGINT, SIGTERM}) {
        // One ignored as the program starts stays ignored: `nohup`, or a
        // shell that starts it in the background.
        struct sigaction action {};
        if (sigaction(taken, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&set, taken);
    }
    if (sigisemptyset(&set)) return;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        pthread_setname_np(pthread_self(), "stop-signals");
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) WindowStops().Request();
        }
    }).detach();
}
