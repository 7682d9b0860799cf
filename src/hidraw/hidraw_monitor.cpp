/*
 * Watches udev's hidraw events on a background thread. The thread polls the monitor's socket
 * together with an eventfd, and for each message it bumps the atomic counter and calls
 * NotifyWaiters. The constructor starts the thread only when every setup step succeeded. The
 * destructor wakes the thread through the eventfd and joins it before it frees the descriptor and
 * the udev handles.
 */
#include "hidraw/hidraw_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/waits.h"

HidrawMonitor::HidrawMonitor() {
    udev_ = udev_new();
    if (!udev_) return;
    // The presence of udev's control socket decides between daemon events and kernel events.
    const bool daemonRuns = access("/run/udev/control", F_OK) == 0;
    monitor_ = udev_monitor_new_from_netlink(udev_, daemonRuns ? "udev" : "kernel");
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!monitor_ || wakeFd_ < 0 || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        return;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without the thread the reader looks on its short period.
    }
}

HidrawMonitor::~HidrawMonitor() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Only EINTR is retried; one write makes the eventfd readable, and poll reports that.
        while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void HidrawMonitor::Run() {
    pthread_setname_np(pthread_self(), "hidraw-monitor");
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake-up from the destructor ends the loop before any pending udev message is read.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        // Which node and which action do not matter: the reader enumerates.
        // One message per wake-up; poll says at once if more are queued.
        if (udev_device* device = udev_monitor_receive_device(monitor_)) udev_device_unref(device);
        changes_.fetch_add(1, std::memory_order_acq_rel);
        NotifyWaiters();
    }
}
