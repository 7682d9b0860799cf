#include <utility>

#include "dialog/control_ids.h"
#include "dialog/pending_events.h"
#include "dialog/usb_dlg.h"
#include "hid/hid_access.h"
#include "hid/link_state.h"
#include "platform/message_box.h"

namespace {

struct EventStep {
    uint32_t bit;
    void (CUSBDlg::*work)();
};

// The fixed order in which raised events are taken; starting a
// configuration comes last, after every change of the form.
constexpr EventStep EVENT_ORDER[] = {
    {EVT_TIME_ZONE, &CUSBDlg::ApplyTimeZone},
    {EVT_DATE_FORMAT, &CUSBDlg::ApplyDateFormat},
    {EVT_LOG_INTERVAL, &CUSBDlg::UpdateMaxRecordingTime},
    {EVT_TEMP_LOW, &CUSBDlg::RereadTempLow},
    {EVT_TEMP_HIGH, &CUSBDlg::RereadTempHigh},
    {EVT_TEMP_UNIT, &CUSBDlg::ShowTempUnit},
    {EVT_CH3_UNIT, &CUSBDlg::ShowCh3Unit},
    {EVT_REPORT_LANGUAGE, &CUSBDlg::FollowReportLanguage},
    {EVT_ENABLE_ALARM, &CUSBDlg::ApplyAlarmEnabling},
    {EVT_LOCK_SETTINGS, &CUSBDlg::ApplyLockSettings},
    {EVT_CONFIGURE, nullptr},
};

}  // namespace

void CUSBDlg::ProcessPendingEvents() {
    if (g_pendingEvents == 0) return;
    for (const EventStep& step : EVENT_ORDER) {
        if ((g_pendingEvents & step.bit) == 0) continue;
        g_pendingEvents &= ~step.bit;
        if (step.work) (this->*step.work)();
        else RunConfigureStep();
    }
}

void CUSBDlg::RunConfigureStep() {
    const bool afterUpgrade = std::exchange(m_configureAfterUpgrade, false);
    // A request while an upgrade sends or the logger restarts is dropped.
    if (g_upgradeState.load(std::memory_order_acquire) != UPGRADE_IDLE) return;

    // Every field is checked before anything is sent, the image included: a
    // logger must not have its firmware replaced for settings that will then
    // be refused. After the upgrade the form is checked again, against the
    // new firmware's block.
    if (!ValidateForm()) {
        SetButton(ButtonStep::OfferedAgain, true);
        Events()->ConfigurationFinished(
            afterUpgrade ? ConfigurationOutcome::FormInvalidAfterUpgrade : ConfigurationOutcome::FormInvalid,
            LastMessageShown());
        return;
    }
    if (CheckFirmwareUpgrade()) {
        // Counted afresh: the count of the last search is from before this
        // logger was opened, and a second one plugged in since would miss it.
        if (Hid().EnumerateLoggers().size() > 1) {
            ShowUpgradeOutcome(UpgradeOutcome::MoreThanOneLogger, u"升级失败,请确保只有一个设备插入USB!");
            return;
        }
        m_form.EnableWindow(IDC_CONFIGURE, false);
        StartUpgrade();
        return;
    }
    if (!BuildConfiguration()) {
        // Nothing was queued: the button is offered again rather than left
        // at Configuring with nothing to send.
        SetButton(ButtonStep::OfferedAgain, true);
        Events()->ConfigurationFinished(ConfigurationOutcome::NotQueued, u"");
        return;
    }
    SetButton(ButtonStep::Configuring, false);
}
