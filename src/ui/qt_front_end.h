#pragma once

#include <QString>

#include <functional>

#include "app/dialog_front_end.h"
#include "hid/hid_access.h"
#include "ui/qt_message_box_host.h"
#include "ui/qt_timer_host.h"

class MainWindow;
class ImageEndWatch;

// The Qt front end of the application object: the dialog's window run with
// QDialog::exec, its QTimer, and the message boxes.
class QtFrontEnd : public DialogFrontEnd {
public:
    explicit QtFrontEnd(QtMessageBoxHost& boxes) : boxes_(boxes) {}

    TimerHost& Timer() override { return timer_; }
    void DoModal(CUSBDlg& dlg) override;

    // Called from the window's event loop once it runs, with the window.
    std::function<void(MainWindow&)> onOpened;
    // Said after the dialog's caption in the window's title, when not empty.
    QString captionNote;
    // The program's HID access, which watches an image's end; without it the
    // process's exit does not wait for an image.
    ImageEndWatch* imageEnds = nullptr;

    // The window is asked to end by a signal (WindowStops()), on the GUI
    // thread. No person may be there to answer: every box is said on
    // standard error from now on, and those open are closed. Outside an
    // image the window ends as on its close box; while one is sent it ends
    // once the image, the restart and the logger's settings are done (a
    // second request: once the restart has gone).
    void StopRequested();

private:
    QtTimerHost timer_;
    QtMessageBoxHost& boxes_;
    // While the dialog runs: ends its window if nothing holds it.
    std::function<void()> endIfFree_;
};

// The program: a QApplication, the message boxes and the application object
// over `access`. `onOpened` runs once the main window's loop runs; the
// window's title adds `captionNote` to the dialog's caption. A program that
// takes the stop signals (TakeWindowStopSignals, first thing in main) gets
// its requests carried to the window.
int RunConfigurationTool(int argc, char** argv, HidAccess& access,
                         std::function<void(MainWindow&)> onOpened = {}, const QString& captionNote = {});
