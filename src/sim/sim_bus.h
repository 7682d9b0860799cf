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
#include "sim/sim_bus_controls.h"
#include "sim/sim_logger.h"

// A USB bus with simulated loggers on it, seen through the HID access
// interface: loggers are plugged and unplugged, opened through handles,
// written to and read from, with answers delivered after the logger's delay.
// Tests, the demo and the benchmarks steer it through its controls.
//
// All of it is guarded by one mutex, so tests may change a logger's faults
// while the reader thread talks to it.
class SimBus : public HidAccess, public SimBusControls {
public:

    SimBus();
    ~SimBus() override;

    // SimBusControls
    int Plug(SimLogger logger = SimLogger(), std::string path = "") override;
    void Unplug(int id) override;
    int Swap(int id, SimLogger logger) override;
    void Replug(int id) override;
    bool Present(int id) override;
    void SetRestartOnNewNode(bool onNewNode) override { restartOnNewNode_ = onNewNode; }
    void Modify(int id, const std::function<void(SimLogger&)>& change) override;
    std::vector<Report> Received(int id) override;
    std::optional<std::vector<uint8_t>> Record(int id, uint8_t code) override;
    std::vector<uint8_t> Block(int id) override;
    std::vector<uint8_t> Image(int id) override;
    int PostedReads(int id) override;
    int Enumerations() const override { return enumerations_.load(); }
    int LongestReadWait() const override { return longestReadWait_.load(); }
    int OpenHandles() override;
    int MostOpenHandles() override;
    void InjectReport(int id, const Report& report, size_t length = REPORT_SIZE) override;
    std::string Path(int id) override;
    void SlowWrites(int id, int count, std::chrono::milliseconds duration, int after = 0) override;
    bool WriteHeld(int id) override;
    void SetDeviceChangeSignals(DeviceChangeSignals how) override;
    void AnnounceChange() override;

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
