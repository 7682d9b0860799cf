#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxHost*> g_messageBoxHost{nullptr};
thread_local std::u16string t_lastShown;
}

void SetMessageBoxHost(MessageBoxHost* host) {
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
    if (MessageBoxHost* host = g_messageBoxHost.load(std::memory_order_acquire)) host->ServicePending();
}

std::u16string LastMessageShown() { return t_lastShown; }
