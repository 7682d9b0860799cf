/*
 * Runs the dialog's construction, start-up and teardown, routes control notifications through a
 * table to their handlers, and shows outcomes. Most handlers only set a bit in g_pendingEvents.
 * The timer tick armed at the end of OnInitDialog does the actual work for those bits.
 * OnInitDialog clears the link state, the form and the pending bits before that first tick.
 */
#include "dialog/usb_dlg.h"

#include "dialog/configuration/device_values.h"
#include "dialog/configuration/pending_configuration.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_state.h"
#include "dialog/dialog_template.h"
#include "dialog/fields/clock_record.h"
#include "dialog/form_values.h"
#include "dialog/loop/loop_state.h"
#include "dialog/pending_events.h"
#include "hid/link_state.h"
#include "hid/record_queue.h"
#include "platform/format_text.h"
#include "platform/message_box.h"
#include "upgrade/upgrade_state.h"

namespace {

// For example, 25 becomes "25.0" and -3.25 keeps a single decimal. The alert edits start in this
// form.
std::u16string OneDecimal(double value) { return FormatText(u"%1.1f", {value}); }

struct MessageMapEntry {
    Notification what;
    int id;
    void (CUSBDlg::*handler)();
};

// A notification reaches a handler only when both its control ID and its kind match an entry. Any
// other pair, such as a change to IDC_AUTO_SETUP, does nothing beyond the read-back check in
// OnNotify.
const MessageMapEntry MESSAGE_MAP[] = {
    {Notification::BnClicked, IDC_CONFIGURE, &CUSBDlg::OnBnClickedConfigure},
    {Notification::CbnSelchange, IDC_TIME_ZONE, &CUSBDlg::OnCbnSelchangeTimeZone},
    {Notification::CbnSelchange, IDC_DATE_FORMAT, &CUSBDlg::OnCbnSelchangeDateFormat},
    {Notification::CbnSelchange, IDC_TEMP_UNIT, &CUSBDlg::OnCbnSelchangeTempUnit},
    {Notification::CbnSelchange, IDC_CH3_UNIT, &CUSBDlg::OnCbnSelchangeCh3Unit},
    {Notification::CbnSelchange, IDC_REPORT_LANGUAGE, &CUSBDlg::OnCbnSelchangeReportLanguage},
    {Notification::EnChange, IDC_LOG_INTERVAL, &CUSBDlg::OnEnChangeLogInterval},
    {Notification::BnClicked, IDC_LOCK_SETTINGS, &CUSBDlg::OnBnClickedLockSettings},
    {Notification::EnChange, IDC_TEMP_LOW, &CUSBDlg::OnEnChangeTempLow},
    {Notification::EnChange, IDC_TEMP_HIGH, &CUSBDlg::OnEnChangeTempHigh},
    {Notification::EnChange, IDC_HUM_LOW, &CUSBDlg::OnEnChangeHumLow},
    {Notification::EnChange, IDC_HUM_HIGH, &CUSBDlg::OnEnChangeHumHigh},
    {Notification::BnClicked, IDC_TIMED_START, &CUSBDlg::OnBnClickedTimedStart},
    {Notification::BnClicked, IDC_ENABLE_ALARM, &CUSBDlg::OnBnClickedEnableAlarm},
};

}  // namespace

CUSBDlg::CUSBDlg(TimerHost& timer)
    : m_form(MainDialogTemplate()),
      m_timer(timer),
      m_reader(&m_upgradeBranch, [this](OpenRefusal refusal) { Events()->LinkRefused(refusal); }) {
    // The sink holds this dialog's pointer, so the destructor clears it before the members go.
    m_form.SetNotificationSink([this](int id, Notification what) { OnNotify(id, what); });
}

void CUSBDlg::StopExchanges() { RequestLinkStop(); }

CUSBDlg::~CUSBDlg() {
    // The timer is killed and the sink cleared before the reader stops, so that no further tick or
    // notification starts into a dialog that is being torn down.
    m_timer.KillTimer(TIMER_ID);
    m_form.SetNotificationSink(nullptr);
    m_reader.Stop();
}

void CUSBDlg::OnNotify(int id, Notification what) {
    // The read-back line compares the logger with the form as it was
    // written; a setting changed since (typed, picked, or put there by a
    // profile) makes it speak of another form. The button and the two ticks
    // that only steer the tool's own work change no setting.
    if (id != IDC_CONFIGURE && id != IDC_LOCK_SETTINGS && id != IDC_AUTO_SETUP &&
        !m_form.GetWindowText(IDC_READ_BACK).empty()) {
        SetReadBackLine(u"");
    }
    // The first entry that matches handles the notification, and the search stops there.
    for (const MessageMapEntry& entry : MESSAGE_MAP) {
        if (entry.id == id && entry.what == what) {
            (this->*entry.handler)();
            return;
        }
    }
}

void CUSBDlg::InvalidateControl(int id) { m_form.InvalidateControl(id); }

bool CUSBDlg::OnInitDialog() {
    // The HID link starts from nothing: no device, no reply, no event, and
    // the reader looking for a logger; the form's values start from theirs.
    ResetDialogState();
    m_upgradeTransfer.Stop();
    m_loadedTexts.clear();
    m_loggerSettingsLoaded = false;
    m_upgradeDidNotTake = false;
    m_configureAfterUpgrade = false;
    m_zoneRevision.reset();
    // Without a reader the dialog still runs; it just never finds a logger.
    (void)m_reader.Start();

    m_form.SetCurSel(IDC_TIME_ZONE, 8);
    m_form.SetCurSel(IDC_DATE_FORMAT, 0);
    m_form.SetCurSel(IDC_TEMP_UNIT, 0);
    m_form.SetCurSel(IDC_REPORT_LANGUAGE, 0);
    m_form.SetCurSel(IDC_CH3_UNIT, 0);

    m_form.SetCheck(IDC_POWER_SAVE, 0);
    m_form.EnableWindow(IDC_START_TIME, false);
    m_form.SetCheck(IDC_TIMED_START, 0);
    m_form.EnableWindow(IDC_TIMED_START, false);
    m_form.SetCheck(IDC_LOCK_SETTINGS, 0);
    m_form.SetCheck(IDC_AUTO_SETUP, 0);
    m_form.SetCheck(IDC_ENABLE_ALARM, 0);
    m_form.SetCheck(IDC_EXPORT_CSV, 1);

    m_form.SetWindowText(IDC_START_DELAY, u"30");
    m_form.SetWindowText(IDC_LOG_INTERVAL, u"1");
    m_form.SetWindowText(IDC_TEMP_LOW, OneDecimal(START_UP_ALERTS.tempLowC));
    m_form.SetWindowText(IDC_TEMP_HIGH, OneDecimal(START_UP_ALERTS.tempHighC));
    m_form.SetWindowText(IDC_HUM_LOW, OneDecimal(START_UP_ALERTS.humLow));
    m_form.SetWindowText(IDC_HUM_HIGH, OneDecimal(START_UP_ALERTS.humHigh));
    m_form.SetWindowText(IDC_CH3_LOW, OneDecimal(START_UP_ALERTS.ch3Low));
    m_form.SetWindowText(IDC_CH3_HIGH, OneDecimal(START_UP_ALERTS.ch3High));
    for (int id : {IDC_TRADEMARK, IDC_DEVICE_NAME, IDC_USER_INFO, IDC_WEBSITE, IDC_DEVICE_ID,
                   IDC_PDF_PASSWORD}) {
        m_form.SetWindowText(id, u"");
    }
    m_form.SetWindowText(IDC_RECORD_LED_DUTY, u"0");
    m_form.SetWindowText(IDC_ALARM_LED_DUTY, u"0");

    // The texts above raised change notifications; the first tick starts
    // with none pending.
    ClearRecordQueue();
    // g_pendingEvents is cleared after the form texts are written, so any bit those writes set is
    // dropped as well.
    g_pendingEvents = 0;

    // The timer is armed last, so the first tick finds the form filled and the state reset.
    m_timer.SetTimer(TIMER_ID, TICK_NORMAL_MS);
    return true;
}

// These handlers only OR their bit into g_pendingEvents. Several changes before a tick merge into
// one bit, and the tick's event processing does the work.
void CUSBDlg::OnBnClickedConfigure() { g_pendingEvents |= EVT_CONFIGURE; }
void CUSBDlg::OnCbnSelchangeTimeZone() { g_pendingEvents |= EVT_TIME_ZONE; }
void CUSBDlg::OnCbnSelchangeDateFormat() { g_pendingEvents |= EVT_DATE_FORMAT; }
void CUSBDlg::OnCbnSelchangeTempUnit() { g_pendingEvents |= EVT_TEMP_UNIT; }
void CUSBDlg::OnCbnSelchangeCh3Unit() { g_pendingEvents |= EVT_CH3_UNIT; }
void CUSBDlg::OnCbnSelchangeReportLanguage() { g_pendingEvents |= EVT_REPORT_LANGUAGE; }
void CUSBDlg::OnBnClickedLockSettings() { g_pendingEvents |= EVT_LOCK_SETTINGS; }
void CUSBDlg::OnBnClickedEnableAlarm() { g_pendingEvents |= EVT_ENABLE_ALARM; }

void CUSBDlg::OnEnChangeLogInterval() {
    // The maximum recording time needs the capacity of a logger.
    if (g_deviceCount.load(std::memory_order_acquire) != 0) g_pendingEvents |= EVT_LOG_INTERVAL;
}

// This check is applied at once rather than deferred to the tick. The start-time edit is enabled
// only while the box reads exactly 1.
void CUSBDlg::OnBnClickedTimedStart() {
    m_form.EnableWindow(IDC_START_TIME, m_form.GetCheck(IDC_TIMED_START) == 1);
}

void CUSBDlg::ShowConfigurationOutcome(ConfigurationOutcome outcome, std::u16string_view text) {
    // The text is shown first and then raised to the event sink. With no sink set, the event goes
    // to m_noEvents.
    AfxMessageBox(text);
    Events()->ConfigurationFinished(outcome, text);
}

void CUSBDlg::ShowUpgradeOutcome(UpgradeOutcome outcome, std::u16string_view text) {
    AfxMessageBox(text);
    Events()->UpgradeFinished(outcome, text);
}
