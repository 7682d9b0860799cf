#include "hid/link_state.h"

#include <mutex>
#include <utility>

#include "hid/record_queue.h"

std::array<std::string, MAX_DEVICES> g_devicePaths;
std::atomic<uint8_t> g_deviceCount{0};
std::string g_devicePath;

std::atomic<HidHandle> g_hRead{INVALID_HID_HANDLE};
std::atomic<HidHandle> g_hWrite{INVALID_HID_HANDLE};

std::array<uint8_t, REPORT_SIZE> g_outReport{};
std::array<uint8_t, REPORT_SIZE> g_inReport{};
std::atomic<int32_t> g_replyState{REPLY_NONE};
std::atomic<int32_t> g_linkEvent{LINK_NONE};
std::atomic<uint8_t> g_upgradeState{UPGRADE_IDLE};

std::array<uint8_t, PARAMETER_BUFFER_SIZE> g_deviceInfo{};

namespace {
struct LinkStopState {
    std::mutex mutex;
    std::stop_source source;
    int holds = 0;
    bool deferred = false;  // asked for while held: requested once the last hold ends
};
LinkStopState& LinkStop() {
    static LinkStopState state;
    return state;
}
}  // namespace

void RequestLinkStop() {
    LinkStopState& s = LinkStop();
    std::lock_guard lock(s.mutex);
    if (s.holds > 0) {
        s.deferred = true;
    } else {
        s.source.request_stop();
    }
}

std::stop_token LinkStopToken() {
    LinkStopState& s = LinkStop();
    std::lock_guard lock(s.mutex);
    return s.source.get_token();
}

LinkStopHold::LinkStopHold() {
    LinkStopState& s = LinkStop();
    std::lock_guard lock(s.mutex);
    ++s.holds;
    // A stop asked for just before is put off too: what the hold covers has
    // begun, and the waits of its exchanges must not see the stop.
    if (s.source.stop_requested()) {
        s.deferred = true;
        s.source = std::stop_source();
    }
}

LinkStopHold::~LinkStopHold() {
    LinkStopState& s = LinkStop();
    std::lock_guard lock(s.mutex);
    if (--s.holds == 0 && std::exchange(s.deferred, false)) s.source.request_stop();
}

void SetReplyState(int32_t value) {
    g_replyState.store(value, std::memory_order_release);
    NotifyWaiters();
}

void SetLinkEvent(int32_t value) {
    g_linkEvent.store(value, std::memory_order_release);
    NotifyWaiters();
}

void SetUpgradeState(uint8_t value) {
    g_upgradeState.store(value, std::memory_order_release);
    NotifyWaiters();
}

void ResetLinkState() {
    for (std::string& path : g_devicePaths) path.clear();
    g_deviceCount = 0;
    g_devicePath.clear();
    // Handles a reader left open are closed, not forgotten: forgotten, they
    // would hold the logger's node (and its number) until the process ends.
    for (std::atomic<HidHandle>* handle : {&g_hRead, &g_hWrite}) {
        const HidHandle open = handle->exchange(INVALID_HID_HANDLE);
        if (open == INVALID_HID_HANDLE) continue;
        if (HidAccess* access = HidIfSet()) access->Close(open);
    }
    g_outReport.fill(0);
    g_inReport.fill(0);
    g_replyState = REPLY_NONE;
    g_linkEvent = LINK_NONE;
    g_upgradeState = UPGRADE_IDLE;
    g_deviceInfo.fill(0);
    ResetRecordQueue();
    LinkStopState& stop = LinkStop();
    std::lock_guard lock(stop.mutex);
    stop.source = std::stop_source();
    stop.holds = 0;
    stop.deferred = false;
}
