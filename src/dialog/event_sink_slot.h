#pragma once

#include <condition_variable>
#include <mutex>

#include "dialog/dialog_events.h"

// Where the dialog's outcomes go. Outcomes are raised on the dialog's thread
// and on the reader thread; the window replaces its sink as it closes, and
// then destroys it with the window it posts to. A call under way on the
// reader thread is therefore let finish before the replacement returns:
// otherwise it could post to a window already gone.
class EventSinkSlot {
public:
    explicit EventSinkSlot(DialogEvents& none) : none_(none), sink_(&none) {}

    // The sink, held for one call: slot.Hold()->UpgradeProgress(...).
    class Held {
    public:
        explicit Held(EventSinkSlot& slot) : slot_(slot) {
            std::lock_guard lock(slot_.mutex_);
            ++slot_.calls_;
            sink_ = slot_.sink_;
        }
        ~Held() {
            std::lock_guard lock(slot_.mutex_);
            if (--slot_.calls_ == 0) slot_.callsDone_.notify_all();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        DialogEvents* operator->() const { return sink_; }

    private:
        EventSinkSlot& slot_;
        DialogEvents* sink_;
    };

    Held Hold() { return Held(*this); }

    // nullptr: nowhere. Returns once no call reaches the old sink. Not to be
    // called from within a call to the sink.
    void Set(DialogEvents* sink) {
        std::unique_lock lock(mutex_);
        sink_ = sink ? sink : &none_;
        callsDone_.wait(lock, [this] { return calls_ == 0; });
    }

private:
    DialogEvents& none_;
    std::mutex mutex_;
    std::condition_variable callsDone_;
    int calls_ = 0;
    DialogEvents* sink_;
};
