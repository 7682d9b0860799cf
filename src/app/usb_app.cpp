#include "app/usb_app.h"

#include "app/dialog_front_end.h"
#include "app/dialog_run.h"
#include "dialog/usb_dlg.h"
#include "platform/message_box.h"


namespace {

// A guard that cannot be taken says so and keeps the tool from starting:
// running beside a copy nobody could see would let two of them drive one
// logger.
std::u16string GuardError(const char16_t* whatCannotBeTold, const NamedMutex& mutex) {
    return std::u16string(u"The configuration tool cannot tell whether ") + whatCannotBeTold + u" (" +
           FromUtf8(mutex.ErrorText()) + u"), so it does not start.";
}

}  // namespace

bool CUSBApp::Refuse(std::u16string text) {
    AfxMessageBox(text);
    m_refusal = std::move(text);
    return false;
}

CUSBApp theApp;

bool CUSBApp::InitInstance(DialogFrontEnd& frontEnd, HidAccess& access) {
    if (!TakeStartUpGuard()) return false;
    RunDialog(frontEnd, access);
    // Only now: until the dialog has stopped its reader it may still be
    // talking to the logger, and a second copy must not find it free.
    m_configMutex.Release();
    return false;
}

bool CUSBApp::TakeStartUpGuard() {
    m_refusal.clear();
    m_holder.clear();
    NamedMutex config = NamedMutex::Create(CONFIG_MUTEX_NAME);
    if (config.AlreadyExists()) {
        m_holder = config.HolderName();
        return Refuse(u"The configuration tool is already running!Please do not run it again");
    }
    if (!config.Held()) return Refuse(GuardError(u"another copy of it is already running", config));
    m_configMutex = std::move(config);
    // Probed only: let go of when this check ends, so that a calibration
    // tool started later finds the name free.
    const NamedMutex calib = NamedMutex::Create(CALIB_MUTEX_NAME);
    if (calib.AlreadyExists()) {
        m_holder = calib.HolderName();
        return Refuse(
            u"The calibration tool is already running!To run the configuration tool, close the calibration tool!");
    }
    if (!calib.Held()) return Refuse(GuardError(u"the calibration tool is running", calib));
    return true;
}

void CUSBApp::RunDialog(DialogFrontEnd& frontEnd, HidAccess& access) {
    DialogRun run(access, frontEnd.Timer());
    frontEnd.DoModal(run.dialog());
}
