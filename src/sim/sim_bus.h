#pragma once

#include <chrono>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/hid_access.h"
#include "hid/report_writer.h"
#include "hid/write_failures.h"
#include "platform/waits.h"
#include "sim/sim_logger.h"

// A USB bus with simulated loggers on it, seen through the HID access
// interface: loggers are plugged and unplugged, opened through handles,
// written to and read from, with answers delivered after the logger's delay.
//
// All of it is guarded by one mutex, so tests may change a logger's faults
// while the reader thread talks to it.
class SimBus : public HidAccess {
public:

    SimBus();
    ~SimBus() override;

    // Attaches a logger and returns its id. Its path is the one given, or
    // "/dev/hidraw-sim<n>" with the lowest n no attached logger has, as the
    // kernel numbers hidraw nodes: a number is used again as soon as its
    // logger has gone. A logger plugged again, or back from its restart,
    // gets a node the same way (its USB device, the port, stays its own).
    int Plug(SimLogger logger = SimLogger(), std::string path = "");
    void Unplug(int id);
    // Unplugs `id` and plugs `logger` at its path in one step, as a logger
    // swapped between two looks of a program; returns the new logger's id.
    int Swap(int id, SimLogger logger);
    void Replug(int id);
    bool Present(int id);
    // A logger back from its restart does not get its old node back even
    // when that is the lowest free one: the kernel keeps a node's number
    // while the node is still open, and the tool may not have closed it yet.
    void SetRestartOnNewNode(bool onNewNode) { restartOnNewNode_ = onNewNode; }

    // Runs `change` on the logger under the bus's lock (faults, identity).
    void Modify(int id, const std::function<void(SimLogger&)>& change);
    std::vector<Report> Received(int id);
    std::optional<std::vector<uint8_t>> Record(int id, uint8_t code);
    std::vector<uint8_t> Block(int id);
    std::vector<uint8_t> Image(int id);
    // Number of reads posted on the logger since it was plugged.
    int PostedReads(int id);
    // Number of enumerations of the bus so far.
    int Enumerations() const { return enumerations_.load(); }
    // The longest single read wait asked for so far, in ms.
    int LongestReadWait() const { return longestReadWait_.load(); }
    // Handles opened and not yet closed, and the most there ever were at
    // once: a session that ends lets go of its logger.
    int OpenHandles();
    int MostOpenHandles();
    // Delivers an input report the logger was not asked for; `length` below
    // REPORT_SIZE delivers only its first bytes, as hidraw hands over a
    // shorter report of another id.
    void InjectReport(int id, const Report& report, size_t length = REPORT_SIZE);
    std::string Path(int id);
    // The next `count` writes to the logger each take `duration` on the
    // program's clock before the logger has the report, as a write on hidraw does while the
    // logger holds back its acknowledgement. Writes to a handle then go
    // through a writer thread of their own, as on hidraw. With `after`, the
    // held ones are those that follow the next `after` writes.
    void SlowWrites(int id, int count, std::chrono::milliseconds duration, int after = 0);
    // A slow write to the logger is under way.
    bool WriteHeld(int id);

    // How plugging and unplugging are told, as udev tells them on a real
    // bus: Raised (the default), Missed (counted only by the reader's own
    // safety-net look), or NotWatched (the bus says it cannot tell, and the
    // reader looks on its short period).
    enum class DeviceChangeSignals { Raised, Missed, NotWatched };
    void SetDeviceChangeSignals(DeviceChangeSignals how);
    // A change told with nothing plugged or unplugged: udev's event for a
    // node once its rule has made the node the user's.
    void AnnounceChange();

    // HidAccess
    std::vector<std::string> EnumerateLoggers() override;
    HidHandle OpenForReading(const std::string& path) override;
    HidHandle OpenForWriting(const std::string& path) override;
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override;
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override;
    bool WritePending(HidHandle handle) override;
    bool WritesFailing(HidHandle handle) override;
    void PostRead(HidHandle handle) override;
    ReadOutcome WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) override;
    bool DeviceStillPresent(const std::string& path) override;
    void Close(HidHandle handle) override;
    void InterruptReads() override;
    bool WatchesDeviceChanges() override;
    uint64_t DeviceChanges() override { return deviceChanges_.load(); }
    std::string PlugIdentity(const std::string& path) override;
    // "sim-usb-<port>": each logger plugged has a port of its own, which it
    // keeps through its restarts.
    std::string UsbDevice(const std::string& path) override;
    bool WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop) override;
    // What an opening of `path` would meet now (its logger's faults), not a
    // record of the last one.
    std::optional<OpenRefusal> OpenRefused(const std::string& path) override;

private:
    struct Pending {
        MonotonicTime due;
        Report report;
        size_t length = REPORT_SIZE;
    };
    struct Slot {
        SimLogger logger;
        std::string path;
        bool present = true;
        unsigned generation = 0;  // advanced by every unplug; older handles are dead
        std::deque<Pending> inbox;
        int postedReads = 0;
        std::optional<MonotonicTime> backAt;  // restarting: present again from then on
        int slowWrites = 0;
        int slowWritesAfter = 0;  // writes that go at once before the held ones
        std::chrono::milliseconds slowWriteDuration{0};
        bool writeHeld = false;
        MonotonicTime pluggedAt{};  // when its node last appeared
        int port = 0;
    };
    struct OpenHandle {
        int slot;
        unsigned generation;
        bool forReading;
        unsigned interruptsSeen;  // InterruptReads() calls a read has ended on
    };

    HidHandle Open(const std::string& path, bool forReading);
    // The logger's node is new enough to be held back (unopenableFor).
    bool NodeHeldBack(const Slot& slot) const;  // under mutex_
    Slot* Alive(HidHandle handle, bool forReading);  // under mutex_
    void Deliver(Slot& slot, const Report& answer, size_t length = REPORT_SIZE,
                 std::chrono::microseconds later = {});  // under mutex_
    WriteResult Write(HidHandle handle, const uint8_t* report, bool withFaults);
    // The writer thread of `handle` once a slow write (or a failing write
    // with a hold) has been asked for on its logger; null while its writes
    // are instant.
    std::shared_ptr<ReportWriter> WriterFor(HidHandle handle);
    int SlowWrite(HidHandle handle, const uint8_t* report);
    // The next write to the logger ends in an error (SimFaults::failedWrites).
    static bool WriteFailsNext(const SimLogger& logger);
    void UnplugLocked(Slot& slot);
    void DeviceChangedLocked();
    void ComeBackLocked();  // restarted loggers whose time has come are present again
    // The path of a new node: the lowest number no present logger has, and
    // not `besides`.
    std::string FreeNodeLocked(int besides = -1) const;  // under mutex_

    // Counts every change a read may wait for; the waits themselves are the
    // program's (platform/waits.h), so that a test's clock governs them too.
    void Changed();
    std::mutex mutex_;
    std::atomic<unsigned> changes_{0};
    // Read without the bus's lock: waits test it under the waits' mutex.
    std::atomic<uint64_t> deviceChanges_{0};
    std::atomic<int> enumerations_{0};
    std::atomic<int> longestReadWait_{0};
    std::atomic<DeviceChangeSignals> changeSignals_{DeviceChangeSignals::Raised};
    std::vector<std::unique_ptr<Slot>> slots_;
    std::map<HidHandle, OpenHandle> handles_;
    std::map<HidHandle, std::shared_ptr<ReportWriter>> writers_;
    // How the writes of each handle ended, written ones and failed ones.
    std::map<HidHandle, WriteFailureRun> writeRuns_;
    // Writer threads of this bus that may still call back into it.
    std::atomic<int> liveWriters_{0};
    HidHandle nextHandle_ = 1;
    std::atomic<bool> restartOnNewNode_{false};
    size_t mostHandles_ = 0;
    unsigned interrupts_ = 0;
    const MonotonicTime epoch_;
};
