#include "platform/waits.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/message_box.h"

namespace {
std::atomic<MonotonicClock*> g_clock{nullptr};
// Only ever set and run on its own thread.
thread_local std::function<void()> t_waitingThreadService;

// The mutex, the condition and the lists below are never destroyed: a
// detached writer thread may still be ending a write the logger holds back as
// the process ends, and wakes the waits when it has; nothing it touches may
// go at exit.
std::mutex& Mutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}
// Where the waits under a clock a test moves by hand sleep, and the threads
// that follow a clock that moves when all wait.
std::condition_variable_any& Changed() {
    static std::condition_variable_any& changed = *new std::condition_variable_any;
    return changed;
}
// Advanced under Mutex() by every NotifyWaiters(): a wait on Changed() ends
// its sleep when it moves.
unsigned long long g_generation = 0;
// Threads sleeping on Changed(); a change with none of them wakes nobody there.
int g_onChanged = 0;

// A thread that sleeps in a wait on the system's clock sleeps on a flag and
// condition of its own, so that a change wakes the threads it concerns and
// no others, and a woken thread does not first queue for the lock its waker
// still holds. Kept once made (a thread that ends hands its own on): a waker
// may still signal one as its thread leaves the wait, and the next thread
// to sleep on it then wakes once for nothing and sleeps again.
struct Parker {
    std::mutex mutex;
    std::condition_variable woken;
    bool signalled = false;      // under mutex
    Parker* nextFree = nullptr;  // under Mutex()
};
Parker* g_freeParkers = nullptr;  // under Mutex()

struct ThreadParker {
    Parker* parker = nullptr;
    ~ThreadParker() {
        if (!parker) return;
        std::lock_guard lock(Mutex());
        parker->nextFree = g_freeParkers;
        g_freeParkers = std::exchange(parker, nullptr);
    }
};
thread_local ThreadParker t_parker;

Parker& ThisThreadsParker() {  // under Mutex()
    if (!t_parker.parker) {
        if (g_freeParkers) {
            t_parker.parker = std::exchange(g_freeParkers, g_freeParkers->nextFree);
        } else {
            t_parker.parker = new Parker;
        }
    }
    return *t_parker.parker;
}

void Signal(Parker& parker) {
    std::lock_guard lock(parker.mutex);
    parker.signalled = true;
}

struct SignalOnStop {
    Parker* parker;
    void operator()() const noexcept {
        Signal(*parker);
        parker->woken.notify_one();
    }
};

// One sleep of a wait on the system's clock, listed under Mutex() while it
// lasts; NotifyWaiters() takes it off the list when it wakes it.
struct ParkedWait {
    bool (*ready)(void* condition);
    void* condition;
    Parker* parker;
    bool everyChange;  // woken whether or not its condition holds
};
std::vector<ParkedWait*>& g_parked = *new std::vector<ParkedWait*>;

// One sleep of a wait under a clock that moves when all wait: what the clock
// needs to know of it (its condition may be asked, under Mutex(), by
// whichever thread finds all of them waiting).
struct Sleeper {
    MonotonicTime deadline;
    bool (*ready)(void* condition);
    void* condition;
    const std::stop_token* stop;
    unsigned long long seen = 0;  // the g_generation it sleeps on
    bool due = false;             // its deadline came, its condition holds or its stop was asked
    std::condition_variable_any* wake = nullptr;  // its thread's own
    unsigned long long order = 0;                 // its thread's, as it joined
};

// The threads taking part in a clock that moves when all of them wait, and
// the sleeps of those that wait now; both under Mutex(). Each sleeps on a
// condition of its own, so that a move of the clock wakes only the threads
// whose deadline it reaches.
thread_local bool t_takesPart = false;
thread_local std::condition_variable_any t_wake;
// Threads taking part are numbered as they join; of two whose deadlines
// come at once the first joined wakes first, the other when it waits again,
// so that a run does not depend on how the two would race.
thread_local unsigned long long t_order = 0;
unsigned long long g_joined = 0;
size_t g_takingPart = 0;
std::vector<Sleeper*>& g_sleepers = *new std::vector<Sleeper*>;
// Moves of the clock, for the threads that follow it without taking part,
// and how many of those sleep now.
unsigned long long g_moves = 0;
int g_followers = 0;

void Wake(Sleeper& sleeper) {
    sleeper.due = true;
    sleeper.wake->notify_one();  // its thread alone waits on it
}

// Whether the sleeper's thread has anything to do now.
bool CanGoOn(const Sleeper& sleeper) {
    return sleeper.stop->stop_requested() || sleeper.ready(sleeper.condition);
}

// Under Mutex(), whenever a thread taking part goes to sleep or stops taking
// part: once all of them sleep, none of them woken and none able to go on,
// the clock moves to the first of their deadlines.
void MoveClockIfAllWait() {
    MonotonicClock* const clock = g_clock.load(std::memory_order_acquire);
    if (!clock || !clock->MovesWhenAllWait() || g_sleepers.size() < g_takingPart) return;
    Sleeper* first = nullptr;
    for (Sleeper* sleeper : g_sleepers) {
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
    if (g_followers > 0) Changed().notify_all();
}

void StopTakingPart() {
    std::lock_guard lock(Mutex());
    --g_takingPart;
    MoveClockIfAllWait();
}

// Sleeps under a clock that moves when all wait until the next change,
// `recheck` by the wall at most; `lock` holds Mutex().
void SleepUntilMoved(std::unique_lock<std::mutex>& lock, Sleeper& sleeper, milliseconds recheck) {
    sleeper.seen = g_generation;
    const auto wall = std::chrono::steady_clock::now() + recheck;
    if (!t_takesPart) {
        // Not counted: it follows the clock as the others move it.
        const unsigned long long moves = g_moves;
        ++g_followers;
        ++g_onChanged;
        Changed().wait_until(lock, *sleeper.stop, wall,
                             [&] { return g_generation != sleeper.seen || g_moves != moves; });
        --g_onChanged;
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

// Sleeps on the system's clock until a change concerns this wait, its stop
// is asked, or `until`; `lock` holds Mutex() and holds it again on return.
void Park(std::unique_lock<std::mutex>& lock, bool (*ready)(void*), void* condition,
          std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
    Parker& parker = ThisThreadsParker();
    // The box thread wakes at every change: a box another thread raises
    // tells it only so.
    ParkedWait wait{ready, condition, &parker, OnMessageBoxThread()};
    {
        std::lock_guard signal(parker.mutex);
        parker.signalled = false;
    }
    g_parked.push_back(&wait);
    lock.unlock();
    {
        // Made before the parker's mutex is taken: a stop already asked
        // signals at once, on this thread.
        std::optional<std::stop_callback<SignalOnStop>> onStop;
        if (stop.stop_possible()) onStop.emplace(stop, SignalOnStop{&parker});
        std::unique_lock signal(parker.mutex);
        parker.woken.wait_until(signal, until, [&] { return parker.signalled; });
    }
    lock.lock();
    // Still listed when it woke by itself (its recheck, its deadline, its stop).
    if (const auto it = std::find(g_parked.begin(), g_parked.end(), &wait); it != g_parked.end()) {
        *it = g_parked.back();
        g_parked.pop_back();
    }
}

// What the waiting thread does between its sleeps: shows the message boxes
// of other threads (no deadlock while the dialog's thread waits on a reader
// that waits on a box), and runs the waiting-thread service if it is the
// thread that installed it.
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

// `everyWait`: every wait looks again, whatever its condition (another clock).
void Notify(bool everyWait) {
    // Woken once the mutex is let go, which the woken thread takes first.
    Parker* woken[8];
    size_t wokenCount = 0;
    bool onChanged = false;
    {
        // Taking the mutex orders this wake-up after any waiter's test of
        // its condition, so a change made just before it cannot be missed.
        std::lock_guard lock(Mutex());
        ++g_generation;
        // Threads taking part in a clock that moves when all wait sleep
        // each on its own condition, and wake only when it holds; there are
        // none otherwise.
        for (Sleeper* sleeper : g_sleepers) {
            if (!sleeper->due && CanGoOn(*sleeper)) Wake(*sleeper);
        }
        for (size_t i = 0; i < g_parked.size();) {
            ParkedWait& wait = *g_parked[i];
            if (!everyWait && !wait.everyChange && !wait.ready(wait.condition)) {
                ++i;
                continue;
            }
            Signal(*wait.parker);
            g_parked[i] = g_parked.back();
            g_parked.pop_back();
            if (wokenCount < std::size(woken)) {
                woken[wokenCount++] = wait.parker;
            } else {
                wait.parker->woken.notify_one();
            }
        }
        onChanged = g_onChanged > 0;
    }
    for (size_t i = 0; i < wokenCount; ++i) woken[i]->woken.notify_one();
    if (onChanged) Changed().notify_all();
}
}  // namespace

void SetMonotonicClock(MonotonicClock* clock) {
    g_clock.store(clock, std::memory_order_release);
    // Every wait reads the clock again, and sleeps as that clock has it.
    Notify(true);
}

MonotonicTime Now() {
    MonotonicClock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock->Now() : std::chrono::steady_clock::now();
}

bool wait_detail::WaitUntil(bool (*ready)(void*), void* condition, MonotonicTime deadline,
                            const std::stop_token& stop, milliseconds recheck) {
    std::unique_lock lock(Mutex());
    while (!ready(condition)) {
        if (stop.stop_requested()) return false;
        MonotonicClock* const clock = g_clock.load(std::memory_order_acquire);
        const MonotonicTime now = clock ? clock->Now() : std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        if (!clock) {
            Park(lock, ready, condition, now + std::min<std::chrono::steady_clock::duration>(deadline - now, recheck),
                 stop);
        } else if (clock->MovesWhenAllWait()) {
            Sleeper sleeper{deadline, ready, condition, &stop};
            SleepUntilMoved(lock, sleeper, recheck);
        } else {
            // Taken before the clock may pass time without the lock: a change
            // made meanwhile ends the sleep below at once.
            const unsigned long long seen = g_generation;
            lock.unlock();
            const bool passed = clock->PassTime(deadline);
            lock.lock();
            if (passed) continue;
            // The wall time to sleep: never longer than the recheck, and
            // never longer than the deadline as far as the system clock can
            // tell.
            const auto wall = std::chrono::steady_clock::now();
            const auto until = wall + std::min<std::chrono::steady_clock::duration>(deadline - now, recheck);
            ++g_onChanged;
            Changed().wait_until(lock, stop, until, [seen] { return g_generation != seen; });
            --g_onChanged;
        }
        lock.unlock();
        ServiceBoxes();
        lock.lock();
    }
    return true;
}

TakingPart::TakingPart() : counted_(!t_takesPart) {
    if (!counted_) return;  // counted once, however many it holds
    std::lock_guard lock(Mutex());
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
        std::lock_guard lock(Mutex());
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

void NotifyWaiters() { Notify(false); }

bool WaitForAnyChange(MonotonicTime until) {
    unsigned long long seen = 0;
    {
        std::lock_guard lock(Mutex());
        seen = g_generation;
    }
    // Under Mutex(), as every condition is asked.
    return WaitUntil([seen] { return g_generation != seen; }, until);
}
