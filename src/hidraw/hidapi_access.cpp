#include "hidraw/hidapi_access.h"

#include "hid/report_writer.h"
#include "hidraw/hidraw_listing.h"
#include "hidraw/hidraw_monitor.h"
#include "platform/waits.h"

#include <hidapi/hidapi.h>
#include <limits.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

const HidapiCalls& RealHidapiCalls() {
    static const HidapiCalls calls{hid_init, hid_exit, hid_open_path, hid_write, hid_read_timeout, hid_close};
    return calls;
}

std::string HidOpenError::Text() const { return std::generic_category().message(errorNumber); }

// An exclusive lock on a logger's node, held while this process has the
// logger open. hidraw hands every input report to every opener, so a second
// program on the same logger (a copy run with sudo, another user's) would
// take this one's answers for its own: whoever opens a logger locks its node,
// and a logger locked elsewhere counts as held by another program. The
// kernel drops the lock with the process.
struct HidapiAccess::NodeLock {
    int fd = -1;
    ~NodeLock() {
        if (fd >= 0) close(fd);
    }
};

struct HidapiAccess::Device {
    std::shared_ptr<NodeLock> nodeLock;
    hid_device* device = nullptr;
    void (*close)(hid_device*) = nullptr;
    // A handle opened for writing writes through a thread of its own, which
    // also closes the device once its last write has ended.
    std::unique_ptr<ReportWriter> writer;
    std::string path;
    // Set when a read reported the device gone; such a handle stays dead even
    // if a device shows up again at the same path. A failed write does not
    // set it: a write can fail for a moment (a stall, the kernel's time limit
    // while the logger erases its flash) with the logger still there, and an
    // unplug shows on the read side at once. Writes that keep failing are
    // judged by the writer (ReportWriter::Failing), and the reader lets go
    // of such a logger as of one unplugged.
    std::atomic<bool> failed{false};
    ~Device() {
        if (writer) {
            writer.reset();
        } else if (device) {
            close(device);
        }
    }
};

std::string HidapiAccess::PlugIdentity(const std::string& path) {
    // The inode alone: the node's change time moves when udev sets its
    // owner and mode after the plug, which a program running as root may
    // see after it has written the logger.
    struct stat node {};
    if (stat(path.c_str(), &node) != 0) return {};
    return std::to_string(node.st_ino);
}

HidapiAccess::HidapiAccess(const HidapiCalls& calls, NodeRefusalSources refusals)
    : calls_(calls), refusals_(std::move(refusals)), initialised_(calls_.init() == 0) {
    if (initialised_) monitor_ = std::make_unique<HidrawMonitor>();
}

HidapiAccess::~HidapiAccess() {
    {
        std::lock_guard lock(mutex_);
        open_.clear();
    }
    // A write under way ends within the kernel's limit; hidapi must outlive it.
    WaitFor([] { return ReportWriter::Running() == 0; },
            std::chrono::milliseconds(ReportWriter::PENDING_WRITE_LIMIT_MS));
    if (initialised_) calls_.exit();
}

std::vector<std::string> HidapiAccess::EnumerateLoggers() {
    if (!initialised_) return {};
    // Not hid_enumerate: see ListHidrawDevices.
    return SelectLoggerPaths(ListHidrawDevices(DEVICE_VID, DEVICE_PID));
}

// The lock on `path`'s node: the one this process holds already, or a new
// one; none (errno set) when another process holds it or the node cannot be
// opened. Under mutex_.
std::shared_ptr<HidapiAccess::NodeLock> HidapiAccess::LockNode(const std::string& path) {
    if (auto held = nodeLocks_[path].lock()) return held;
    auto lock = std::make_shared<NodeLock>();
    lock->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock->fd < 0) return nullptr;
    if (flock(lock->fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        lock.reset();
        errno = error;
        return nullptr;
    }
    nodeLocks_[path] = lock;
    return lock;
}

HidHandle HidapiAccess::Open(const std::string& path, bool forWriting) {
    if (!initialised_) return INVALID_HID_HANDLE;
    std::shared_ptr<NodeLock> nodeLock;
    {
        std::lock_guard lock(mutex_);
        errno = 0;
        nodeLock = LockNode(path);
        if (!nodeLock) {
            openErrors_[path] = HidOpenError{errno};
            return INVALID_HID_HANDLE;
        }
    }
    // errno, not hid_error(NULL): hidapi's global error text is not safe
    // beside another thread, and errno is the open's own.
    errno = 0;
    hid_device* device = calls_.openPath(path.c_str());
    const int error = errno;
    if (!device) {
        std::lock_guard lock(mutex_);
        openErrors_[path] = HidOpenError{error};
        return INVALID_HID_HANDLE;
    }
    auto entry = std::make_shared<Device>();
    entry->nodeLock = std::move(nodeLock);
    entry->device = device;
    entry->close = calls_.close;
    entry->path = path;
    if (forWriting) {
        const auto write = calls_.write;
        const auto close = calls_.close;
        entry->writer = std::make_unique<ReportWriter>(
            [write, device](const uint8_t* report) { return write(device, report, REPORT_SIZE); },
            // The node stays locked until the device is closed.
            [close, device, held = entry->nodeLock] {
                close(device);
                (void)held;
            });
    }
    std::lock_guard lock(mutex_);
    openErrors_.erase(path);
    const HidHandle handle = nextHandle_++;
    open_.emplace(handle, std::move(entry));
    return handle;
}

HidHandle HidapiAccess::OpenForReading(const std::string& path) { return Open(path, false); }
HidHandle HidapiAccess::OpenForWriting(const std::string& path) { return Open(path, true); }

std::optional<HidOpenError> HidapiAccess::LastOpenError(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = openErrors_.find(path);
    if (it == openErrors_.end()) return std::nullopt;
    return it->second;
}

bool HidapiAccess::HeldByAnotherProcess(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (nodeLocks_[path].lock()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

std::optional<OpenRefusal> HidapiAccess::OpenRefused(const std::string& path) {
    const std::optional<HidOpenError> error = LastOpenError(path);
    if (!error) return std::nullopt;
    switch (error->errorNumber) {
    case EACCES:
    case EPERM:
        return NodeRefusal(path, refusals_);
    case EBUSY:
        // The refusal may be from an earlier look (a session before this one
        // in the same process): believed only while the node's lock is still
        // taken, and never when it is this process's own.
        return HeldByAnotherProcess(path) ? OpenRefusal::HeldElsewhere : OpenRefusal::Failed;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return OpenRefusal::Gone;
    default:
        return OpenRefusal::Failed;
    }
}

bool HidapiAccess::WatchesDeviceChanges() { return monitor_ && monitor_->Watching(); }
uint64_t HidapiAccess::DeviceChanges() { return monitor_ ? monitor_->Changes() : 0; }

std::shared_ptr<HidapiAccess::Device> HidapiAccess::Find(HidHandle handle) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

WriteResult HidapiAccess::WriteReport(HidHandle handle, const uint8_t* report) {
    std::shared_ptr<Device> device = Find(handle);
    if (!device || !device->writer) return {WriteOutcome::FailedAtOnce, false, 0};
    return device->writer->Write(report);
}

int HidapiAccess::WriteReportNoWait(HidHandle handle, const uint8_t* report) {
    std::shared_ptr<Device> device = Find(handle);
    if (!device || !device->writer) return -1;
    return device->writer->WriteNoWait(report);
}

bool HidapiAccess::WritePending(HidHandle handle) {
    std::shared_ptr<Device> device = Find(handle);
    return device && device->writer && device->writer->Pending();
}

bool HidapiAccess::WritesFailing(HidHandle handle) {
    std::shared_ptr<Device> device = Find(handle);
    return device && device->writer && device->writer->Failing();
}

void HidapiAccess::PostRead(HidHandle) {
    // hidraw queues every input report from the moment the node is opened,
    // so a read is always waiting in effect.
}

ReadOutcome HidapiAccess::WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) {
    count = 0;
    std::shared_ptr<Device> device = Find(handle);
    if (!device) return ReadOutcome::Completed;  // no bytes: the caller checks presence
    errno = 0;
    const int read = calls_.readTimeout(device->device, into, REPORT_SIZE, timeoutMs);
    // A wait cut short by a signal is one that ran out, never a lost logger.
    if (read == 0 || (read < 0 && errno == EINTR)) return ReadOutcome::TimedOut;
    if (read < 0) {
        // The device has gone (or its node failed): a read that completed
        // with no bytes, which sends the reader to its presence check.
        device->failed = true;
        return ReadOutcome::Completed;
    }
    count = static_cast<uint32_t>(read);
    return ReadOutcome::Completed;
}

bool HidapiAccess::DeviceStillPresent(const std::string& path) {
    if (!initialised_) return false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [handle, device] : open_) {
            if (device->path == path && device->failed) return false;
        }
    }
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void HidapiAccess::Close(HidHandle handle) {
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(handle);
        if (it == open_.end()) return;
        device = std::move(it->second);
        open_.erase(it);
    }
    // hid_close runs when the last user (a write in progress) lets go.
}
