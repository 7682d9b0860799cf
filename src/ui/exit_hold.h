#pragma once

#include <chrono>
#include <string>

class CUSBDlg;
class QtMessageBoxHost;
class ImageEndWatch;

// The process may be ended from outside the window's loop: Qt's xcb platform
// calls exit() on the GUI thread when the X server goes away. The reader goes
// on sending the logger its image meanwhile, and a process that ended there
// would leave the logger with part of it. While a dialog runs, the exit waits
// for the image and its restart (no box can be shown then: they are said on
// standard error), and the process then ends at once with status 1, without
// the teardown that would pull the link from under the reader.
//
// Qt's Wayland platform ends the process with _exit() when the compositor
// goes: nothing in the process runs then, and the image is cut.
class ExitHold {
public:
    // From the dialog's start until it has closed. The first call installs
    // the exit handler, after the application object, so that it runs
    // before the toolkit's own teardown.
    static void Arm(CUSBDlg& dlg, ImageEndWatch& imageEnds, QtMessageBoxHost& boxes, std::string program);
    static void Disarm();
};

// Waits while the logger is sent an image and until its restart has been
// written (or its refusal said), as long as the logger stays attached; true
// then. False when the
// logger accepted no block for `stallLimit`: the reader would send the same
// report again for as long as the logger stays silent.
bool WaitForImageAndRestart(const CUSBDlg& dlg, ImageEndWatch& imageEnds, std::chrono::seconds stallLimit);

// The image is on its way: blocks still to go, its end not yet told (a
// refused image is said after it has ended), or the restart not yet written.
bool ImageOrRestartOwed(const CUSBDlg& dlg, ImageEndWatch& imageEnds);
