#include "hid/link_state.h"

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
std::stop_source& LinkStop() {
    static std::stop_source source;
    return source;
}
}  // namespace

void RequestLinkStop() { LinkStop().request_stop(); }
std::stop_token LinkStopToken() { return LinkStop().get_token(); }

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
    LinkStop() = std::stop_source();
}
