#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/hid_access.h"

// The HID access of a process that drives exactly one logger, the one at
// `path`, on a bus that may carry others: a front end that configures
// several loggers at once runs one dialog per logger, each over its own
// filter. Only enumeration and opening are filtered; everything else goes to
// the access underneath.
//
// The count of loggers is the bus's, not 1. A logger due for an upgrade is
// refused with "升级失败,请确保只有一个设备插入USB!" while another logger is
// attached, and that rule must hold for the bus, not for one dialog's view of
// it: so the enumeration gives this logger's path first (the reader opens
// the first path) and the other loggers' paths after it, and any other path
// cannot be opened through the filter. Each dialog then applies the rule by
// itself and no parent has to arbitrate: of two dialogs whose loggers are
// both on the bus, the one that enumerates later counts both, so two images
// are never sent side by side. When this logger is not on the bus the
// enumeration is empty, whatever else is attached: a dialog never takes
// another logger for its own.
class PathFilteredAccess : public HidAccess {
public:
    PathFilteredAccess(HidAccess& inner, std::string path) : inner_(inner), path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    std::vector<std::string> EnumerateLoggers() override;
    HidHandle OpenForReading(const std::string& path) override;
    HidHandle OpenForWriting(const std::string& path) override;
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
    bool OpenHeldElsewhere(const std::string& path) override { return inner_.OpenHeldElsewhere(path); }
    bool WaitForDeviceChange(uint64_t seen, MonotonicTime until, std::stop_token stop) override {
        return inner_.WaitForDeviceChange(seen, until, std::move(stop));
    }
    bool OpenNotPermitted(const std::string& path) override { return inner_.OpenNotPermitted(path); }

private:
    HidAccess& inner_;
    const std::string path_;
};
