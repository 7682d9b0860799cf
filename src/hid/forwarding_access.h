/*
 * Wraps another HidAccess and passes each operation straight to it, so a subclass overrides only
 * what it changes and inherits the inner access's behaviour for the rest. The operations that
 * HidAccess gives defaults (WritePending, WritesFailing, InterruptReads, the hot-plug and refusal
 * queries) are forwarded too. A wrapper therefore keeps the inner access's answers for them
 * instead of falling back to the base's defaults.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hid/hid_access.h"

// A HID access that hands every operation to another one: the base of those
// that change a few of them (a filter of one logger's path, a trace) and
// leave the rest as the access underneath has it.
class ForwardingAccess : public HidAccess {
public:
    // Holds a reference only: the inner access is not owned and must outlive this wrapper.
    explicit ForwardingAccess(HidAccess& inner) : inner_(inner) {}

    std::vector<std::string> EnumerateLoggers() override { return inner_.EnumerateLoggers(); }
    HidHandle OpenForReading(const std::string& path) override { return inner_.OpenForReading(path); }
    HidHandle OpenForWriting(const std::string& path) override { return inner_.OpenForWriting(path); }
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override {
        return inner_.WriteReport(handle, report);
    }
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override {
        return inner_.WriteReportNoWait(handle, report);
    }
    bool WritePending(HidHandle handle) override { return inner_.WritePending(handle); }
    bool WritesFailing(HidHandle handle) override { return inner_.WritesFailing(handle); }
    void PostRead(HidHandle handle) override { inner_.PostRead(handle); }
    ReadOutcome WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) override {
        return inner_.WaitRead(handle, into, count, timeoutMs);
    }
    bool DeviceStillPresent(const std::string& path) override { return inner_.DeviceStillPresent(path); }
    void Close(HidHandle handle) override { inner_.Close(handle); }
    void InterruptReads() override { inner_.InterruptReads(); }
    bool WatchesDeviceChanges() override { return inner_.WatchesDeviceChanges(); }
    uint64_t DeviceChanges() override { return inner_.DeviceChanges(); }
    std::string PlugIdentity(const std::string& path) override { return inner_.PlugIdentity(path); }
    std::string UsbDevice(const std::string& path) override { return inner_.UsbDevice(path); }
    std::optional<OpenRefusal> OpenRefused(const std::string& path) override { return inner_.OpenRefused(path); }
    bool WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop) override {
        return inner_.WaitForDeviceChange(seen, until, std::move(stop));
    }

protected:
    // Protected so that a subclass can reach the inner access directly, bypassing its own
    // overrides; the path filter enumerates and asks for ports through it.
    HidAccess& inner_;
};
