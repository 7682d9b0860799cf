#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/hid_access.h"
#include "hidraw/hidraw_listing.h"
#include "hidraw/node_refusal.h"

class HidrawMonitor;
struct hid_device_;
typedef struct hid_device_ hid_device;

// The hidapi calls the realisation makes to start and end the library and on
// an open device. The program uses hidapi's own; a test may stand in for them
// to play a library or a device that fails.
struct HidapiCalls {
    int (*init)();
    int (*exit)();
    hid_device* (*openPath)(const char* path);
    int (*write)(hid_device* device, const unsigned char* data, size_t length);
    int (*readTimeout)(hid_device* device, unsigned char* data, size_t length, int milliseconds);
    void (*close)(hid_device* device);
};
const HidapiCalls& RealHidapiCalls();

// Why an opening failed, as errno stood right after it: EACCES when the node
// is not the user's (the udev rule is missing or not applied yet, or gives
// it to the user at the seat), ENOENT
// when it has gone, and so on. 0 when hidapi failed without a system error.
struct HidOpenError {
    int errorNumber = 0;
    // The system's description of errorNumber.
    std::string Text() const;
};


// The HID access of a real logger, over hidapi's hidraw backend.
//
// The same path is opened twice, one hid_device for reads and one for writes,
// because hidapi is not safe on one handle used by two threads. Writes go
// through the write handle's own writer thread (ReportWriter): hidraw blocks
// a write until its transfer has ended, and only one write may run on a
// handle. A handle is closed only after its last write has ended, so a close
// by the reader cannot pull the device from under a writer.
class HidapiAccess : public HidAccess {
public:
    explicit HidapiAccess(const HidapiCalls& calls = RealHidapiCalls(), NodeRefusalSources refusals = {});
    ~HidapiAccess() override;

    // hidapi started. If it did not, no logger is ever found or opened and
    // every operation fails as on a device that is not there.
    bool Initialised() const { return initialised_; }

    // Why the last opening of `path` failed; nothing when it succeeded or
    // none was tried. Safe from any thread.
    std::optional<HidOpenError> LastOpenError(const std::string& path);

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
    bool WatchesDeviceChanges() override;
    uint64_t DeviceChanges() override;
    // The node's inode: a node made anew for another device is another file.
    std::string PlugIdentity(const std::string& path) override;
    std::optional<OpenRefusal> OpenRefused(const std::string& path) override;
    // Its sysfs folder, which names the port (/sys/devices/.../usb1/1-2).
    std::string UsbDevice(const std::string& path) override { return UsbDeviceOfNode(path); }

private:
    struct Device;
    struct NodeLock;
    std::shared_ptr<NodeLock> LockNode(const std::string& path);
    HidHandle Open(const std::string& path, bool forWriting);
    std::shared_ptr<Device> Find(HidHandle handle);
    // Another process holds the lock on `path`'s node.
    bool HeldByAnotherProcess(const std::string& path);

    const HidapiCalls calls_;
    const NodeRefusalSources refusals_;
    const bool initialised_;
    // Hot-plug from udev; null when hidapi did not start.
    std::unique_ptr<HidrawMonitor> monitor_;
    std::mutex mutex_;
    std::map<HidHandle, std::shared_ptr<Device>> open_;
    std::map<std::string, std::weak_ptr<NodeLock>> nodeLocks_;
    std::map<std::string, HidOpenError> openErrors_;
    HidHandle nextHandle_ = 1;
};

