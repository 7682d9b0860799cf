#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct udev;
struct udev_monitor;

// Counts hidraw nodes coming and going, as udev announces them, and wakes
// the program's waits (NotifyWaiters) at each, so that a reader waiting for
// a logger enumerates when one may have come instead of on a short period.
//
// Where udev's daemon runs, its events are taken: they come once the rules
// have given the node its permissions, so an opening right after one finds
// the node as it will stay. Without the daemon (a bare system, a virtual
// machine's init) nothing applies rules, and the kernel's own events are
// taken instead.
class HidrawMonitor {
public:
    HidrawMonitor();
    ~HidrawMonitor();
    HidrawMonitor(const HidrawMonitor&) = delete;
    HidrawMonitor& operator=(const HidrawMonitor&) = delete;

    // The system's events could be subscribed to; false leaves the counter
    // at 0 for good.
    bool Watching() const { return thread_.joinable(); }
    uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

private:
    void Run();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int wakeFd_ = -1;  // written by the destructor to end Run
    std::atomic<uint64_t> changes_{0};
    std::thread thread_;
};
