#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/english_text.h"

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

namespace {
int ShowBox(std::u16string_view text, std::u16string_view english) {
    t_lastShown = text;
    if (MessageBoxHost* host = g_messageBoxHost.load(std::memory_order_acquire)) {
        host->ShowWithEnglish(text, english);
    } else {
        std::fprintf(stderr, "[message] %s\n", ToUtf8(text).c_str());
    }
    return IDOK;
}
}  // namespace

int AfxMessageBox(std::u16string_view text) { return ShowBox(text, EnglishBeside(text, EnglishText(text))); }

int AfxMessageBox(std::u16string_view format, std::initializer_list<FormatArg> args) {
    const std::u16string text = FormatText(format, args);
    return ShowBox(text, EnglishBeside(text, EnglishText(format, args)));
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
