#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace {
std::atomic<MessageBoxHost*> g_messageBoxHost{nullptr};
// The thread that installed the host, the one that shows boxes.
std::atomic<std::thread::id> g_hostThread{};
thread_local std::u16string t_lastShown;
}

void SetMessageBoxHost(MessageBoxHost* host) {
    g_hostThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    g_messageBoxHost.store(host, std::memory_order_release);
}

int AfxMessageBox(std::u16string_view text) {
    t_lastShown = text;
    if (MessageBoxHost* host = g_messageBoxHost.load(std::memory_order_acquire)) {
        host->Show(text);
    } else {
        std::fprintf(stderr, "[message] %s\n", ToUtf8(text).c_str());
    }
    return IDOK;
}

void ServicePendingMessageBoxes() {
    // Every other thread's wait comes here too, and the host may be going
    // while one does: only the host's own thread has anything to service.
    MessageBoxHost* host = g_messageBoxHost.load(std::memory_order_acquire);
    if (host && std::this_thread::get_id() == g_hostThread.load(std::memory_order_relaxed)) host->ServicePending();
}

bool OnMessageBoxThread() {
    return g_messageBoxHost.load(std::memory_order_acquire) != nullptr &&
           std::this_thread::get_id() == g_hostThread.load(std::memory_order_relaxed);
}

std::u16string LastMessageShown() { return t_lastShown; }
