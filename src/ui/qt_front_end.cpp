#include "ui/qt_front_end.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include "app/control_ids.h"
#include "app/form_table.h"
#include "app/usb_app.h"
#include "app/usb_dlg.h"
#include "hid/link_state.h"
#include "platform/waits.h"
#include "ui/main_window.h"

void QtFrontEnd::DoModal(CUSBDlg& dlg) {
    MainWindow window(dlg.form(), QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT);
    // Closing stops the reader; while it sends an image the window asks first.
    window.SetImageBeingSent(
        [] { return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_SENDING; });
    timer_.SetHandler([&dlg](int id) { dlg.OnTimer(id); });
    // A tick only while the timer is armed, as the platform delivers it: an
    // unarmed timer means a tick is under way or the dialog has ended.
    window.Profiles().SetDialogTick([this, &dlg] {
        if (timer_.Armed(TIMER_ID)) dlg.OnTimer(TIMER_ID);
    });
    dlg.OnInitDialog();
    if (onOpened) QTimer::singleShot(0, &window, [this, &window] { onOpened(window); });
    // While a tick waits on the logger (a write the logger holds back can
    // take seconds) the window goes on painting, but takes no input: the
    // dialog's logic is in the middle of a step. The tick's own timer is
    // stopped during the tick, so no tick runs inside another.
    SetWaitingThreadService([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    window.exec();
    SetWaitingThreadService({});
    timer_.KillAll();
    timer_.SetHandler(nullptr);
    // The reader thread is stopped with the dialog; a box it raised now
    // would wait for a window loop that has ended.
    boxes_.StopShowingOthers();
}

int RunConfigurationTool(int argc, char** argv, HidAccess& access, std::function<void(MainWindow&)> onOpened) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QtMessageBoxHost boxes;
    SetHidAccess(&access);
    QtFrontEnd frontEnd(boxes);
    frontEnd.onOpened = std::move(onOpened);
    theApp.InitInstance(frontEnd);
    SetHidAccess(nullptr);
    return 0;
}
