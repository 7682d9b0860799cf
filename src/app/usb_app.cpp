#include "app/usb_app.h"

#include "app/dialog_front_end.h"
#include "app/usb_dlg.h"
#include "platform/message_box.h"

CUSBApp theApp;

bool CUSBApp::InitInstance(DialogFrontEnd& frontEnd) {
    if (!TakeStartUpGuard()) return false;
    RunDialog(frontEnd);
    // Only now: until the dialog has stopped its reader it may still be
    // talking to the logger, and a second copy must not find it free.
    m_configMutex.Release();
    return false;
}

bool CUSBApp::TakeStartUpGuard() {
    NamedMutex config = NamedMutex::Create(CONFIG_MUTEX_NAME);
    if (config.AlreadyExists()) {
        AfxMessageBox(u"The configuration tool is already running!Please do not run it again");
        return false;
    }
    m_configMutex = std::move(config);
    // Probed only: it goes out of scope at once, so that a calibration tool
    // started later finds the name free.
    if (NamedMutex::Create(CALIB_MUTEX_NAME).AlreadyExists()) {
        AfxMessageBox(
            u"The calibration tool is already running!To run the configuration tool, close the calibration tool!");
        return false;
    }
    return true;
}

void CUSBApp::RunDialog(DialogFrontEnd& frontEnd) {
    CUSBDlg dlg(frontEnd.Timer());
    frontEnd.DoModal(dlg);
}
