#include "app/usb_app.h"

#include "app/dialog_front_end.h"
#include "app/usb_dlg.h"
#include "platform/message_box.h"

#include <cstring>

namespace {

// A guard that cannot be taken says so and keeps the tool from starting:
// running beside a copy nobody could see would let two of them drive one
// logger.
void ShowGuardError(const char16_t* whatCannotBeTold, int error) {
    AfxMessageBox(std::u16string(u"The configuration tool cannot tell whether ") + whatCannotBeTold + u" (" +
                  FromUtf8(std::strerror(error)) + u"), so it does not start.");
}

}  // namespace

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
    if (!config.Held()) {
        ShowGuardError(u"another copy of it is already running", config.Error());
        return false;
    }
    m_configMutex = std::move(config);
    // Probed only: let go of when this check ends, so that a calibration
    // tool started later finds the name free.
    const NamedMutex calib = NamedMutex::Create(CALIB_MUTEX_NAME);
    if (calib.AlreadyExists()) {
        AfxMessageBox(
            u"The calibration tool is already running!To run the configuration tool, close the calibration tool!");
        return false;
    }
    if (!calib.Held()) {
        ShowGuardError(u"the calibration tool is running", calib.Error());
        return false;
    }
    return true;
}

void CUSBApp::RunDialog(DialogFrontEnd& frontEnd) {
    CUSBDlg dlg(frontEnd.Timer());
    frontEnd.DoModal(dlg);
}
