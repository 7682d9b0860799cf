#include "platform/waits.h"

#include <atomic>

#include "platform/message_box.h"

namespace {
std::atomic<MonotonicClock*> g_clock{nullptr};
// Only ever set and run on its own thread.
thread_local std::function<void()> t_waitingThreadService;
}  // namespace

void SetMonotonicClock(MonotonicClock* clock) {
    g_clock.store(clock, std::memory_order_release);
    NotifyWaiters();
}

MonotonicTime Now() {
    MonotonicClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock->Now() : std::chrono::steady_clock::now();
}

namespace wait_detail {
std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}
std::condition_variable_any& Changed() {
    static std::condition_variable_any changed;
    return changed;
}
unsigned long long& Generation() {
    static unsigned long long generation = 0;
    return generation;
}
bool ClockPassedTime(std::unique_lock<std::mutex>& lock, MonotonicTime deadline) {
    MonotonicClock* clock = g_clock.load(std::memory_order_acquire);
    if (!clock) return false;
    lock.unlock();
    const bool passed = clock->PassTime(deadline);
    lock.lock();
    return passed;
}
void ServiceBoxes() {
    ServicePendingMessageBoxes();
    // A wait inside the service (a box it shows) does not run it again.
    thread_local bool inService = false;
    if (t_waitingThreadService && !inService) {
        inService = true;
        t_waitingThreadService();
        inService = false;
    }
}
}  // namespace wait_detail

void SetWaitingThreadService(std::function<void()> service) { t_waitingThreadService = std::move(service); }

void NotifyWaiters() {
    // Taking the mutex orders this wake-up after any waiter's test of its
    // condition, so a change made just before it cannot be missed.
    {
        std::lock_guard lock(wait_detail::Mutex());
        ++wait_detail::Generation();
    }
    wait_detail::Changed().notify_all();
}

bool WaitForAnyChange(MonotonicTime until) {
    unsigned long long seen = 0;
    {
        std::lock_guard lock(wait_detail::Mutex());
        seen = wait_detail::Generation();
    }
    return WaitUntil([seen] { return wait_detail::Generation() != seen; }, until);
}
