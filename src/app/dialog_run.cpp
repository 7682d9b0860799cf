/*
 * Installs the HID access and optional message-box host before the dialog is made, and clears them
 * only after the dialog is destroyed.
 */
#include "app/dialog_run.h"

#include "hid/hid_access.h"
#include "platform/message_box.h"

DialogRun::DialogRun(HidAccess& access, TimerHost& timer, MessageBoxHost* boxes, DialogEvents* events)
    : boxes_(boxes) {
    if (boxes_) SetMessageBoxHost(boxes_);
    SetHidAccess(&access);
    dialog_ = std::make_unique<CUSBDlg>(timer);
    if (events) dialog_->SetEventSink(events);
}

DialogRun::~DialogRun() {
    // Explicit, because members die after this body: the dialog must go before the access is
    // cleared.
    dialog_.reset();
    SetHidAccess(nullptr);
    if (boxes_) SetMessageBoxHost(nullptr);
}

CUSBDlg& DialogRun::Start() {
    dialog_->OnInitDialog();
    return *dialog_;
}
