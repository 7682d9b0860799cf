/*
 * Simulates a HID bus for the tool's device code and its tests. Each slot holds a simulated
 * logger, its node path, presence, a generation number, queued answers and fault settings, all
 * guarded by mutex_. Tests plug, unplug, swap and replug slots. The device calls enumerate, open,
 * write and read through handles that remember their slot and generation, so a handle from before
 * an unplug stays dead. A write hands the report to the logger, whose reaction can unplug it,
 * schedule a restart (applied lazily by ComeBackLocked) or queue an answer that WaitRead hands out
 * once due. Changed wakes every waiter; slow or held writes run through a per-handle ReportWriter
 * that calls back into the bus.
 */
#include "sim/sim_bus.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
using namespace std::chrono_literals;
// The frame grid Deliver rounds answers up to when usbFrameTiming is set.
constexpr auto USB_FRAME = 1ms;

// Nodes the bus makes are this prefix plus a number, e.g. "/dev/hidraw-sim0".
constexpr std::string_view NODE_PREFIX = "/dev/hidraw-sim";

std::string NodePath(int number) { return std::string(NODE_PREFIX) + std::to_string(number); }

// The number of a node the bus made, or -1 for a path given to it.
int NodeNumber(const std::string& path) {
    // "/dev/hidraw-sim12" gives 12; the bare prefix, another path or a non-digit suffix gives -1.
    if (!path.starts_with(NODE_PREFIX) || path.size() == NODE_PREFIX.size()) return -1;
    const std::string_view digits = std::string_view(path).substr(NODE_PREFIX.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    return std::stoi(std::string(digits));
}
}  // namespace

// epoch_ is the origin of the USB frame grid used in Deliver.
SimBus::SimBus() : epoch_(Now()) {}
SimBus::~SimBus() {
    {
        std::lock_guard lock(mutex_);
        // Dropping the bus's writer references first stops new slow writes from being served. Each
        // writer's finish callback decrements liveWriters_ and notifies, which ends the wait
        // below; the wait has no deadline.
        writers_.clear();
    }
    // A slow write under way calls back into the bus until it ends.
    WaitUntil([this] { return liveWriters_.load() == 0; }, MonotonicTime::max());
}

int SimBus::Plug(SimLogger logger, std::string path) {
    std::lock_guard lock(mutex_);
    // The id is the slot's index. Slots are never removed, so ids stay valid, and the port number
    // equals the id.
    const int id = static_cast<int>(slots_.size());
    auto slot = std::make_unique<Slot>();
    slot->logger = std::move(logger);
    // An empty path takes the lowest node number no present slot uses.
    slot->path = path.empty() ? FreeNodeLocked() : std::move(path);
    slot->pluggedAt = Now();
    slot->port = id;
    slots_.push_back(std::move(slot));
    DeviceChangedLocked();
    return id;
}

void SimBus::SetDeviceChangeSignals(DeviceChangeSignals how) {
    // Not under the mutex, since changeSignals_ is atomic. Waiters are woken so they see the new
    // mode.
    changeSignals_ = how;
    NotifyWaiters();
}

void SimBus::AnnounceChange() {
    std::lock_guard lock(mutex_);
    DeviceChangedLocked();
}

void SimBus::DeviceChangedLocked() {
    // In any other mode no change is counted, so WaitForDeviceChange only ends on time, a pending
    // restart or a stop.
    if (changeSignals_.load() != DeviceChangeSignals::Raised) return;
    ++deviceChanges_;
    NotifyWaiters();
}

bool SimBus::WatchesDeviceChanges() { return changeSignals_.load() != DeviceChangeSignals::NotWatched; }

// Each round first applies restarts that are due. It then caps the wait at the earliest pending
// restart so the loop wakes to bring that logger back. With until 5 s away and a restart due in 2
// s, the wait ends at 2 s, the logger is plugged back, and the change is counted.
bool SimBus::WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop) {
    for (;;) {
        // A restarting logger comes back at its time, as a plug.
        std::optional<MonotonicTime> back;
        {
            std::lock_guard lock(mutex_);
            ComeBackLocked();
            for (const auto& slot : slots_) {
                if (slot->backAt && (!back || *slot->backAt < *back)) back = slot->backAt;
            }
        }
        if (deviceChanges_.load() != seen) return true;
        const MonotonicTime end = back ? std::min(*back, until) : until;
        if (HidAccess::WaitForDeviceChange(seen, end, stop)) return true;
        // A wake without a change before `until` loops again, for example to apply a restart.
        if (stop.stop_requested() || Now() >= until) return false;
    }
}

bool SimBus::NodeHeldBack(const Slot& slot) const {
    // After every plug, the node cannot be opened for the logger's unopenableFor.
    return Now() - slot.pluggedAt < slot.logger.faults.unopenableFor;
}

// Sorts a refused open into a reason. No present slot at the path gives Gone. A refused slot (not
// openable, or held back) that is not permitted gives NotYetSettled while within unsettledFor.
// Once that time is over it gives NotSeated if any slot there is unseated, else NotPermitted. A
// refused but permitted slot gives HeldElsewhere, and an openable one gives nullopt.
std::optional<OpenRefusal> SimBus::OpenRefused(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto here = [&](const auto& slot) { return slot->path == path && slot->present; };
    if (std::none_of(slots_.begin(), slots_.end(), here)) return OpenRefusal::Gone;
    const auto refused = [&](bool permitted) {
        return std::any_of(slots_.begin(), slots_.end(), [&](const auto& slot) {
            return here(slot) && (!slot->logger.faults.openable || NodeHeldBack(*slot)) &&
                   slot->logger.faults.permitted == permitted;
        });
    };
    if (refused(false)) {
        const bool settled = std::none_of(slots_.begin(), slots_.end(), [&](const auto& slot) {
            return here(slot) && Now() - slot->pluggedAt < slot->logger.faults.unsettledFor;
        });
        if (!settled) return OpenRefusal::NotYetSettled;
        const bool seated = std::none_of(slots_.begin(), slots_.end(), [&](const auto& slot) {
            return here(slot) && !slot->logger.faults.seated;
        });
        return seated ? OpenRefusal::NotPermitted : OpenRefusal::NotSeated;
    }
    if (refused(true)) return OpenRefusal::HeldElsewhere;
    return std::nullopt;
}

void SimBus::UnplugLocked(Slot& slot) {
    slot.present = false;
    slot.backAt.reset();
    // The new generation kills every handle opened before. The cleared inbox means no queued
    // answer survives. Changed then wakes readers, which see their handle dead.
    ++slot.generation;
    slot.inbox.clear();
    Changed();
    DeviceChangedLocked();
}

void SimBus::Unplug(int id) {
    std::lock_guard lock(mutex_);
    UnplugLocked(*slots_.at(id));
}

// The new logger gets a new slot on the old path, and the new id is returned. The old id still
// names the old, unplugged slot.
int SimBus::Swap(int id, SimLogger logger) {
    std::lock_guard lock(mutex_);
    Slot& old = *slots_.at(id);
    UnplugLocked(old);
    const int swapped = static_cast<int>(slots_.size());
    auto slot = std::make_unique<Slot>();
    slot->logger = std::move(logger);
    slot->path = old.path;
    slot->pluggedAt = Now();
    slot->port = swapped;
    slots_.push_back(std::move(slot));
    DeviceChangedLocked();
    return swapped;
}

std::string SimBus::PlugIdentity(const std::string& path) {
    std::lock_guard lock(mutex_);
    ComeBackLocked();
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]->present && slots_[i]->path == path) {
            // The identity is "index.generation", so it changes after an unplug and replug or a
            // swap; it is empty when nothing present is at the path.
            return std::to_string(i) + "." + std::to_string(slots_[i]->generation);
        }
    }
    return {};
}

std::string SimBus::UsbDevice(const std::string& path) {
    std::lock_guard lock(mutex_);
    ComeBackLocked();
    for (const auto& slot : slots_) {
        if (slot->present && slot->path == path) return "sim-usb-" + std::to_string(slot->port);
    }
    return {};
}

void SimBus::Replug(int id) {
    std::lock_guard lock(mutex_);
    Slot& slot = *slots_.at(id);
    // A bus-made node that was absent takes the lowest free number, which may differ from before;
    // a given path is kept as it was.
    if (!slot.present && NodeNumber(slot.path) >= 0) slot.path = FreeNodeLocked();
    slot.present = true;
    slot.backAt.reset();
    slot.pluggedAt = Now();
    DeviceChangedLocked();
}

bool SimBus::Present(int id) {
    std::lock_guard lock(mutex_);
    ComeBackLocked();
    return slots_.at(id)->present;
}

// Most entry points call this first, so a restart shows up at the first look after its time rather
// than on a timer. With restartOnNewNode_ set, the old number is excluded so the logger comes back
// on another node.
void SimBus::ComeBackLocked() {
    const auto now = Now();
    for (const auto& slot : slots_) {
        if (slot->backAt && *slot->backAt <= now) {
            if (const int old = NodeNumber(slot->path); old >= 0) {
                slot->path = FreeNodeLocked(restartOnNewNode_.load() ? old : -1);
            }
            slot->present = true;
            slot->backAt.reset();
            slot->pluggedAt = now;
            DeviceChangedLocked();
        }
    }
}

// Slots on given paths add -1 to taken, which never matches. With present nodes 0 and 2 and
// besides 1, the search skips 0, 1 and 2 and gives 3.
std::string SimBus::FreeNodeLocked(int besides) const {
    std::vector<int> taken;
    for (const auto& slot : slots_) {
        if (slot->present) taken.push_back(NodeNumber(slot->path));
    }
    int number = 0;
    while (number == besides || std::find(taken.begin(), taken.end(), number) != taken.end()) ++number;
    return NodePath(number);
}

void SimBus::Modify(int id, const std::function<void(SimLogger&)>& change) {
    std::lock_guard lock(mutex_);
    change(slots_.at(id)->logger);
    Changed();  // a read under way sees new faults at once
}

std::vector<Report> SimBus::Received(int id) {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the caller gets a snapshot, not the logger's live queue.
    const std::deque<Report>& received = slots_.at(id)->logger.Received();
    return {received.begin(), received.end()};
}

std::optional<std::vector<uint8_t>> SimBus::Record(int id, uint8_t code) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->logger.Record(code);
}

std::vector<uint8_t> SimBus::Block(int id) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->logger.Block();
}

std::vector<uint8_t> SimBus::Image(int id) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->logger.Image();
}

int SimBus::OpenHandles() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(handles_.size());
}

int SimBus::MostOpenHandles() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(mostHandles_);
}

int SimBus::PostedReads(int id) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->postedReads;
}

std::string SimBus::Path(int id) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->path;
}

void SimBus::InjectReport(int id, const Report& report, size_t length) {
    std::lock_guard lock(mutex_);
    Slot& slot = *slots_.at(id);
    // The length is clamped to one report; an absent slot drops the report.
    if (slot.present) Deliver(slot, report, std::min(length, REPORT_SIZE));
}

std::vector<std::string> SimBus::EnumerateLoggers() {
    std::lock_guard lock(mutex_);
    // enumerations_ counts calls, made with or without a logger present.
    ++enumerations_;
    ComeBackLocked();
    std::vector<HidDeviceInfo> devices;
    for (const auto& slot : slots_) {
        if (!slot->present) continue;
        const SimLogger& l = slot->logger;
        // Every present slot's path and ids go to SelectLoggerPaths, which decides what is
        // returned.
        devices.push_back({slot->path, l.vendorId, l.productId, l.releaseNumber, {}});
    }
    return SelectLoggerPaths(devices);
}

HidHandle SimBus::Open(const std::string& path, bool forReading) {
    std::lock_guard lock(mutex_);
    ComeBackLocked();
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = *slots_[i];
        if (slot.path != path || !slot.present) continue;
        // A refused open gives only an invalid handle; OpenRefused tells why.
        if (!slot.logger.faults.openable || NodeHeldBack(slot)) return INVALID_HID_HANDLE;
        // Like a hidraw node, a new reader sees only what arrives after it opened.
        if (forReading) slot.inbox.clear();
        const HidHandle handle = nextHandle_++;
        // The handle keeps its slot, the generation at open, its direction and the interrupt count
        // now. Interrupts made before it opened therefore never end its first read.
        handles_[handle] = {static_cast<int>(i), slot.generation, forReading, interrupts_};
        // A high-water mark of handles open at once.
        mostHandles_ = std::max(mostHandles_, handles_.size());
        return handle;
    }
    return INVALID_HID_HANDLE;
}

HidHandle SimBus::OpenForReading(const std::string& path) { return Open(path, true); }
HidHandle SimBus::OpenForWriting(const std::string& path) { return Open(path, false); }

// A handle is alive only if it exists, was opened in this direction, and its slot is present with
// the same generation as at open.
SimBus::Slot* SimBus::Alive(HidHandle handle, bool forReading) {
    auto it = handles_.find(handle);
    if (it == handles_.end() || it->second.forReading != forReading) return nullptr;
    Slot& slot = *slots_[it->second.slot];
    if (!slot.present || slot.generation != it->second.generation) return nullptr;
    return &slot;
}

// The due time is now plus answerDelay plus `later`. With frame timing it moves to the next frame
// boundary counted from epoch_: 2.3 ms after epoch_ gives 3 ms, and exactly 2 ms also gives 3 ms.
void SimBus::Deliver(Slot& slot, const Report& answer, size_t length, std::chrono::microseconds later) {
    MonotonicTime due = Now() + slot.logger.faults.answerDelay + later;
    if (slot.logger.faults.usbFrameTiming) {
        // The answer travels in the next interrupt-IN frame at the earliest.
        const auto frames = (due - epoch_) / USB_FRAME + 1;
        due = epoch_ + frames * USB_FRAME;
    }
    // Answers leave the device in order.
    if (!slot.inbox.empty()) due = std::max(due, slot.inbox.back().due);
    slot.inbox.push_back({due, answer, length});
    Changed();
}

// The checks run in this order: a dead handle fails; a due failed write fails at once and ends the
// failure run as failed; then, only with faults, a stall, a failed wait or a short write of one
// byte less. None of these reach the logger; only a full write is received.
WriteResult SimBus::Write(HidHandle handle, const uint8_t* report, bool withFaults) {
    std::lock_guard lock(mutex_);
    Slot* slot = Alive(handle, false);
    if (!slot) return {WriteOutcome::FailedAtOnce, false, 0};
    SimFaults& faults = slot->logger.faults;
    WriteFailureRun& run = writeRuns_[handle];
    if (WriteFailsNext(slot->logger)) {
        TakeFault(faults.failedWrites);
        run.Ended(true);
        return {WriteOutcome::FailedAtOnce, false, 0};
    }
    if (withFaults) {
        if (TakeFault(faults.stalledWrites)) return {WriteOutcome::NotCompleted, false, 0};
        if (TakeFault(faults.failedWriteWaits)) return {WriteOutcome::WaitFailed, false, 0};
        if (TakeFault(faults.shortWrites)) {
            run.Ended(false);
            return {WriteOutcome::Completed, true, REPORT_SIZE - 1};
        }
    }
    Report received;
    std::memcpy(received.data(), report, REPORT_SIZE);
    SimLogger::Reaction reaction = slot->logger.Receive(received);
    if (reaction.goAway) {
        UnplugLocked(*slot);
    } else if (reaction.restart) {
        // backAt is set after UnplugLocked, which clears it.
        UnplugLocked(*slot);
        slot->backAt = Now() + slot->logger.restartDelay;
    } else if (reaction.answer) {
        // Only the answer to the report numbered lateAnswerReport (counting this one) is delayed.
        // With 3, the answer to the third report gets lateAnswerDelay on top.
        const bool late = faults.lateAnswerReport > 0 &&
                          slot->logger.Received().size() == static_cast<size_t>(faults.lateAnswerReport);
        Deliver(*slot, *reaction.answer, REPORT_SIZE, late ? faults.lateAnswerDelay : std::chrono::microseconds{0});
    }
    run.Ended(false);
    return {WriteOutcome::Completed, true, REPORT_SIZE};
}

// True while failedWrites is nonzero and the next report's number has reached
// failedWritesFromReport; 0 or less means from the first. With a start of 5 and 3 reports
// received, the next is 4, so it is not failed yet.
bool SimBus::WriteFailsNext(const SimLogger& logger) {
    const SimFaults& faults = logger.faults;
    return faults.failedWrites != 0 &&
           logger.Received().size() + 1 >= static_cast<size_t>(std::max(faults.failedWritesFromReport, 0));
}

bool SimBus::WritePending(HidHandle handle) {
    // The writer is copied out under the lock, and Pending is asked outside it, so the bus's mutex
    // is not held while asking.
    std::shared_ptr<ReportWriter> writer;
    {
        std::lock_guard lock(mutex_);
        if (auto it = writers_.find(handle); it != writers_.end()) writer = it->second;
    }
    return writer && writer->Pending();
}

bool SimBus::WritesFailing(HidHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = writeRuns_.find(handle);
    return it != writeRuns_.end() && it->second.Lost();
}

WriteResult SimBus::WriteReport(HidHandle handle, const uint8_t* report) {
    // A handle with a writer goes through it, which holds or slows its writes; any other writes at
    // once with every write fault.
    if (const std::shared_ptr<ReportWriter> writer = WriterFor(handle)) return writer->Write(report);
    return Write(handle, report, true);
}

int SimBus::WriteReportNoWait(HidHandle handle, const uint8_t* report) {
    if (const std::shared_ptr<ReportWriter> writer = WriterFor(handle)) return writer->WriteNoWait(report);
    // Without a writer, this skips the stall, failed-wait and short-write faults and gives 0 or
    // -1.
    return Write(handle, report, false).outcome == WriteOutcome::Completed ? 0 : -1;
}

// `after` writes pass at once before `count` writes are each held for `duration`.
void SimBus::SlowWrites(int id, int count, std::chrono::milliseconds duration, int after) {
    std::lock_guard lock(mutex_);
    slots_.at(id)->slowWrites = count;
    slots_.at(id)->slowWritesAfter = after;
    slots_.at(id)->slowWriteDuration = duration;
}

bool SimBus::WriteHeld(int id) {
    std::lock_guard lock(mutex_);
    return slots_.at(id)->writeHeld;
}

// A writer is made once per handle, and only while slow writes remain or a held failure is next;
// it stays until Close. liveWriters_ rises here and falls in the writer's finish callback, which
// the destructor waits for.
std::shared_ptr<ReportWriter> SimBus::WriterFor(HidHandle handle) {
    std::lock_guard lock(mutex_);
    if (auto it = writers_.find(handle); it != writers_.end()) return it->second;
    Slot* slot = Alive(handle, false);
    if (!slot) return nullptr;
    const SimFaults& faults = slot->logger.faults;
    if (slot->slowWrites == 0 && !(faults.failedWriteHold.count() > 0 && WriteFailsNext(slot->logger))) {
        return nullptr;
    }
    liveWriters_.fetch_add(1);
    auto writer = std::make_shared<ReportWriter>(
        [this, handle](const uint8_t* report) { return SlowWrite(handle, report); },
        [this] {
            liveWriters_.fetch_sub(1);
            NotifyWaiters();
        });
    writers_.emplace(handle, writer);
    return writer;
}

// On the handle's writer thread, as hidraw's blocking write.
int SimBus::SlowWrite(HidHandle handle, const uint8_t* report) {
    Slot* held = nullptr;
    std::chrono::milliseconds duration{0};
    {
        std::lock_guard lock(mutex_);
        Slot* slot = Alive(handle, false);
        // Writes still to pass go through at once. With after 2 and count 1, the third write is
        // the held one.
        if (slot && slot->slowWritesAfter > 0) {
            --slot->slowWritesAfter;
        } else if (slot && TakeFault(slot->slowWrites)) {
            held = slot;
            held->writeHeld = true;
            duration = slot->slowWriteDuration;
        }
        // A write due to fail with failedWriteHold set waits that long first, and then Write below
        // fails it.
        if (!held && slot && WriteFailsNext(slot->logger) && slot->logger.faults.failedWriteHold.count() > 0) {
            // Fails, but only once the kernel's time limit has run out.
            held = slot;
            held->writeHeld = true;
            duration = slot->logger.faults.failedWriteHold;
        }
    }
    // On the program's clock, so that a test's clock governs the stall too.
    WaitFor([] { return false; }, duration);
    if (held) {
        std::lock_guard lock(mutex_);
        // Cleared under the lock once the hold is over, so WriteHeld reports only the time spent
        // waiting.
        held->writeHeld = false;  // slots live as long as the bus
    }
    // After any hold, the write goes through Write with faults, so its answer or failure happens
    // only now.
    const WriteResult result = Write(handle, report, true);
    return result.outcome == WriteOutcome::Completed ? static_cast<int>(result.count) : -1;
}

void SimBus::PostRead(HidHandle handle) {
    std::lock_guard lock(mutex_);
    // Counted only for a live read handle; tests read the count with PostedReads.
    if (Slot* slot = Alive(handle, true)) ++slot->postedReads;
}

ReadOutcome SimBus::WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) {
    count = 0;
    // This records the longest read timeout ever asked for. compare_exchange keeps the maximum
    // when several readers race.
    for (int longest = longestReadWait_.load(); timeoutMs > longest;) {
        if (longestReadWait_.compare_exchange_weak(longest, timeoutMs)) break;
    }
    const auto deadline = Now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot* slot = Alive(handle, true);
        if (!slot) return ReadOutcome::Completed;  // gone: a read with no bytes
        // An interrupt made between two reads ends the next one, so that a
        // stop request that comes just before a read is not waited out.
        if (unsigned& seen = handles_.at(handle).interruptsSeen; seen != interrupts_) {
            seen = interrupts_;
            return ReadOutcome::TimedOut;
        }
        if (TakeFault(slot->logger.faults.failedReadWaits)) return ReadOutcome::WaitFailed;
        const auto now = Now();
        // The front has the earliest due time, because Deliver keeps the queue ordered.
        if (!slot->inbox.empty() && slot->inbox.front().due <= now) {
            const Pending& next = slot->inbox.front();
            std::memcpy(into, next.report.data(), next.length);
            count = static_cast<uint32_t>(next.length);
            slot->inbox.pop_front();
            return ReadOutcome::Completed;
        }
        if (now >= deadline) return ReadOutcome::TimedOut;
        auto until = deadline;
        // Sleeps until the deadline or the front answer's due time, whichever comes first.
        if (!slot->inbox.empty()) until = std::min(until, slot->inbox.front().due);
        // The change count is taken while still locked. A Changed made after unlocking, but before
        // the wait begins, still ends the wait.
        const unsigned seen = changes_.load();
        lock.unlock();
        // Every change a read waits for is notified (Changed): no recheck
        // within the wait, so an idle logger's reader wakes once a slice.
        const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(until - Now()) +
                           std::chrono::milliseconds(1);
        // The slice is the whole milliseconds left plus one, and at least 1 ms.
        WaitUntil([&] { return changes_.load() != seen; }, until, {}, std::max(whole, std::chrono::milliseconds(1)));
        lock.lock();
    }
}

// A path counts as gone while any open handle on it belongs to an earlier generation, even if a
// new plug is present.
bool SimBus::DeviceStillPresent(const std::string& path) {
    std::lock_guard lock(mutex_);
    ComeBackLocked();
    for (const auto& [handle, open] : handles_) {
        const Slot& slot = *slots_[open.slot];
        // A handle from before an unplug is dead even though the path is back.
        if (slot.path == path && slot.generation != open.generation) return false;
    }
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const auto& slot) { return slot->path == path && slot->present; });
}

void SimBus::Close(HidHandle handle) {
    std::lock_guard lock(mutex_);
    handles_.erase(handle);
    writers_.erase(handle);
    writeRuns_.erase(handle);
    // Wakes reads waiting on this handle, which then find it dead and return with no bytes.
    Changed();
}

void SimBus::InterruptReads() {
    std::lock_guard lock(mutex_);
    // Every open handle's current or next WaitRead then returns TimedOut once.
    ++interrupts_;
    Changed();
}

void SimBus::Changed() {
    // changes_ is what WaitRead watches; each caller of Changed is one of the events a read must
    // not sleep through.
    ++changes_;
    NotifyWaiters();
}
