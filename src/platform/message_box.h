#pragma once

#include <string>
#include <string_view>

#include "platform/format_text.h"
#include "platform/utf8.h"  // ToUtf8, for logs and the fallback host

// Modal message box with an OK button only. The caption is the program file's
// base name. The call holds the calling thread until the box is closed; a
// front end that can show windows only on one thread hands boxes raised on
// other threads over to it and keeps the caller waiting meanwhile.
class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    virtual void Show(std::u16string_view text) = 0;
    // Every box comes here: `english` is the English of a Chinese `text`,
    // empty for a text with none. A host that shows no English shows the
    // text alone.
    virtual void ShowWithEnglish(std::u16string_view text, std::u16string_view english) {
        (void)english;
        Show(text);
    }
    // Called from every wait of the link. On the thread that shows boxes it
    // shows the boxes other threads are waiting on, so that the dialog's
    // thread waiting for the reader never waits for a box the reader raised;
    // on any other thread it does nothing.
    virtual void ServicePending() {}
};

// Installs the host that shows every box from now on; nullptr restores the
// fallback, which writes the text to standard error and returns at once.
void SetMessageBoxHost(MessageBoxHost* host);

// Shows `text` (a "\r\n" in it is a line break) and returns IDOK when closed.
constexpr int IDOK = 1;
int AfxMessageBox(std::u16string_view text);
// Shows `format` formatted with `args` (FormatText), its English taken from
// the catalogue entry of `format`.
int AfxMessageBox(std::u16string_view format, std::initializer_list<FormatArg> args);

// The text of the last box shown on the calling thread, empty before any.
std::u16string LastMessageShown();

// Lets the installed host show the boxes other threads wait on (see
// MessageBoxHost::ServicePending), on the thread that installed it; on any
// other thread it does nothing, so that a thread's wait never calls into a
// host that its owner is replacing. Never holds a lock of the caller's.
void ServicePendingMessageBoxes();

// The calling thread is the one that installed the host, which shows the
// boxes other threads raise: its waits wake at every change, a box raised
// among them.
bool OnMessageBoxThread();
