#pragma once

#include <QObject>

#include <functional>
#include <mutex>

#include "platform/waits.h"

// How the window is asked to end other than by a person at it: SIGHUP (the
// terminal it was started from, or the session, goes), SIGINT and SIGTERM
// (a session's end, `kill`, a service manager). Each action is one request,
// however many signals it makes (SAME_ACTION_SPAN), carried to the GUI
// thread; what the window makes of it is its own (see QtFrontEnd::DoModal).
class WindowStopRequests {
public:
    // Requests made so far; from any thread.
    int Count() const;
    // Runs `onRequest` on `receiver`'s thread for every request from now on,
    // and once at once when requests came before; null stops delivering. A
    // receiver is replaced (or unset) before it goes.
    void SetReceiver(QObject* receiver, std::function<void()> onRequest);
    // From the signal thread.
    void Request();

private:
    void Deliver();

    mutable std::mutex mutex_;
    int count_ = 0;
    MonotonicTime last_{};  // of the last signal
    QObject* receiver_ = nullptr;
    std::function<void()> onRequest_;
};

// The requests of this process.
WindowStopRequests& WindowStops();

// Makes SIGHUP, SIGINT and SIGTERM requests on WindowStops(), taken on a
// thread of their own, and ignores SIGPIPE (standard error read by a pipe
// that has gone must not end the program while it sends a logger an image).
// The three signals are blocked in the calling thread, and so in every thread
// it starts after this: call it before any other thread starts, so that no
// read or wait of the reader is cut short by a signal. A signal ignored when
// the program starts (nohup) stays ignored.
void TakeWindowStopSignals();
