#pragma once

#include <memory>

#include "dialog/usb_dlg.h"

class DialogEvents;
class HidAccess;
class MessageBoxHost;
class TimerHost;

// One run of the main dialog, set up and torn down the one way every front
// end does it: the HID access and, when given, the message-box host installed
// for the run, and the dialog made on the front end's timer with its events
// going to `events`. Torn down in reverse: the dialog first, which stops its
// reader, the last thing that may talk to the logger or show a box; then the
// access and the host are let go of.
//
// OnInitDialog is the front end's to call: a modal run calls it once its
// window shows the form, other runs at once (Start).
class DialogRun {
public:
    DialogRun(HidAccess& access, TimerHost& timer, MessageBoxHost* boxes = nullptr, DialogEvents* events = nullptr);
    ~DialogRun();
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

    CUSBDlg& dialog() { return *dialog_; }
    // Initialises the dialog as the program starts it.
    CUSBDlg& Start();

private:
    MessageBoxHost* const boxes_;
    std::unique_ptr<CUSBDlg> dialog_;
};
