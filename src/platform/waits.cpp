#include "platform/waits.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/message_box.h"

namespace {
std::atomic<MonotonicClock*> g_clock{nullptr};
// Only ever set and run on its own thread.
thread_local std::function<void()> t_waitingThreadService;

// The threads taking part in a clock that moves when all of them wait, and
// the sleeps of those that wait now; both under wait_detail::Mutex().
// Each sleeps on a condition of its own, so that a move of the clock wakes
// only the threads whose deadline it reaches.
thread_local bool t_takesPart = false;
thread_local std::condition_variable_any t_wake;
// Threads taking part are numbered as they join; of two whose deadlines
// come at once the first joined wakes first, the other when it waits again,
// so that a run does not depend on how the two would race.
thread_local unsigned long long t_order = 0;
unsigned long long g_joined = 0;
size_t g_takingPart = 0;
// Never destroyed, as the mutex and condition below: a detached writer thread
// may still be ending a write the logger holds back as the process ends, and
// wakes the waits when it has; nothing it touches may go at exit.
std::vector<wait_detail::Sleeper*>& g_sleepers = *new std::vector<wait_detail::Sleeper*>;
// Moves of the clock, for the threads that follow it without taking part,
// and how many of those sleep now.
unsigned long long g_moves = 0;
int g_followers = 0;

void Wake(wait_detail::Sleeper& sleeper) {
    sleeper.due = true;
    sleeper.wake->notify_one();  // its thread alone waits on it
}

// Whether the sleeper's thread has anything to do now.
bool CanGoOn(const wait_detail::Sleeper& sleeper) {
    return sleeper.stop->stop_requested() || sleeper.ready(sleeper.condition);
}

// Under the waits' mutex, whenever a thread taking part goes to sleep or
// stops taking part: once all of them sleep, none of them woken and none
// able to go on, the clock moves to the first of their deadlines.
void MoveClockIfAllWait() {
    MonotonicClock* const clock = g_clock.load(std::memory_order_acquire);
    if (!clock || !clock->MovesWhenAllWait() || g_sleepers.size() < g_takingPart) return;
    wait_detail::Sleeper* first = nullptr;
    for (wait_detail::Sleeper* sleeper : g_sleepers) {
        if (sleeper->due) return;  // woken, not yet running
        // A change nobody notified: its thread goes on now, not after its recheck.
        if (CanGoOn(*sleeper)) {
            Wake(*sleeper);
            return;
        }
        if (!first || sleeper->deadline < first->deadline ||
            (sleeper->deadline == first->deadline && sleeper->order < first->order)) {
            first = sleeper;
        }
    }
    if (!first) return;
    clock->AllWait(first->deadline);
    if (first->deadline == MonotonicTime::max()) return;
    Wake(*first);
    ++g_moves;
    if (g_followers > 0) wait_detail::Changed().notify_all();
}

void StopTakingPart() {
    std::lock_guard lock(wait_detail::Mutex());
    --g_takingPart;
    MoveClockIfAllWait();
}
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
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}
std::condition_variable_any& Changed() {
    static std::condition_variable_any& changed = *new std::condition_variable_any;
    return changed;
}
unsigned long long& Generation() {
    static unsigned long long generation = 0;
    return generation;
}
bool ClockPassedTime(std::unique_lock<std::mutex>& lock, MonotonicClock& clock, MonotonicTime deadline) {
    lock.unlock();
    const bool passed = clock.PassTime(deadline);
    lock.lock();
    return passed;
}
MonotonicClock* InstalledClock() { return g_clock.load(std::memory_order_acquire); }

void SleepUntilMoved(std::unique_lock<std::mutex>& lock, Sleeper& sleeper, milliseconds recheck) {
    sleeper.seen = Generation();
    const auto wall = std::chrono::steady_clock::now() + recheck;
    if (!t_takesPart) {
        // Not counted: it follows the clock as the others move it.
        const unsigned long long moves = g_moves;
        ++g_followers;
        Changed().wait_until(lock, *sleeper.stop, wall,
                             [&] { return Generation() != sleeper.seen || g_moves != moves; });
        --g_followers;
        return;
    }
    // Woken only when the clock reaches its deadline or a change lets it go
    // on (NotifyWaiters asks its condition), not by every change.
    sleeper.wake = &t_wake;
    sleeper.order = t_order;
    g_sleepers.push_back(&sleeper);
    MoveClockIfAllWait();
    t_wake.wait_until(lock, *sleeper.stop, wall, [&] { return sleeper.due; });
    g_sleepers.erase(std::find(g_sleepers.begin(), g_sleepers.end(), &sleeper));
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

TakingPart::TakingPart() : counted_(!t_takesPart) {
    if (!counted_) return;  // counted once, however many it holds
    std::lock_guard lock(wait_detail::Mutex());
    t_takesPart = true;
    t_order = ++g_joined;
    ++g_takingPart;
}

TakingPart::~TakingPart() {
    if (!counted_) return;
    t_takesPart = false;
    StopTakingPart();
}

std::thread StartWaitingThread(std::function<void()> body) {
    unsigned long long order = 0;
    {
        std::lock_guard lock(wait_detail::Mutex());
        order = ++g_joined;
        ++g_takingPart;
    }
    try {
        return std::thread([body = std::move(body), order] {
            t_takesPart = true;
            t_order = order;
            struct Leave {
                ~Leave() {
                    t_takesPart = false;
                    StopTakingPart();
                }
            } leave;
            body();
        });
    } catch (...) {
        StopTakingPart();
        throw;
    }
}

void SetWaitingThreadService(std::function<void()> service) { t_waitingThreadService = std::move(service); }

void NotifyWaiters() {
    // Taking the mutex orders this wake-up after any waiter's test of its
    // condition, so a change made just before it cannot be missed.
    {
        std::lock_guard lock(wait_detail::Mutex());
        ++wait_detail::Generation();
        // Threads taking part in a clock that moves when all wait sleep
        // each on its own condition, and wake only when it holds; there are
        // none otherwise.
        for (wait_detail::Sleeper* sleeper : g_sleepers) {
            if (!sleeper->due && CanGoOn(*sleeper)) Wake(*sleeper);
        }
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
