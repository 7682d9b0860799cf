// The timer tick: the one place where the dialog's thread meets the device.
#include "dialog/configuration/device_values.h"
#include "dialog/control_ids.h"
#include "dialog/loop/loop_state.h"
#include "dialog/pending_events.h"
#include "dialog/usb_dlg.h"
#include "hid/command_exchange.h"
#include "hid/link_state.h"
#include "hid/record_queue.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/version_rules.h"
#include "platform/format_text.h"
#include "platform/message_box.h"
#include "upgrade/upgrade_state.h"

namespace {

const char16_t UNREADABLE_AFTER_RESTART_MESSAGE[] =
    u"The logger restarted after its firmware upgrade, but its settings cannot be read.\r\n"
    u"Please unplug the logger and plug it in again.";
const char16_t NOT_BACK_MESSAGE[] =
    u"The logger did not come back after its firmware upgrade, and its configuration was not written.\r\n"
    u"Please unplug the logger, plug it in again and press Configure.";
const char16_t ANOTHER_LOGGER_MESSAGE[] =
    u"Another logger was found while the upgraded one restarted: it is not configured without you.\r\n"
    u"To configure the upgraded logger, plug it in again and press Configure.";

const char16_t UPGRADE_INTERRUPTED_MESSAGE[] = u"Upgrade interrupted. Please ensure the device is properly connected!";

bool Upgrading() { return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_SENDING; }
}  // namespace

void CUSBDlg::OnTimer(int /*timerId*/) {
    // Stopped for the whole tick, so ticks never overlap, whatever waits or
    // message boxes happen inside.
    m_timer.KillTimer(TIMER_ID);
    unsigned period = TICK_NORMAL_MS;

    if (!g_firstTickDone) {
        g_firstTickDone = true;
        ResetDeviceDisplay();
        m_form.SetDateTimeFormat(IDC_START_TIME, u"dd/MM/yyyy HH:mm ");
    } else if (Upgrading() && DeviceOpen()) {
        // The reader thread alone talks to the device while an image is sent.
        period = TICK_UPGRADE_MS;
        WatchImageStall();
    } else {
        if (Upgrading()) m_upgradeBranch.EndUpgrade(UpgradeOutcome::Interrupted, UPGRADE_INTERRUPTED_MESSAGE);
        if (g_deviceCount.load(std::memory_order_acquire) != 0 ||
            g_linkEvent.load(std::memory_order_acquire) != LINK_NONE) {
            const int32_t link = g_linkEvent.load(std::memory_order_acquire);
            if (link == LINK_OPENED) {
                ConnectDevice();
            } else if (link == LINK_LOST) {
                SetLinkEvent(LINK_NONE);
                // What was learnt of an upgrade that did not take ends with
                // the user's unplug (the restart's own going and coming back
                // came before it was learnt): the next plug is a new try,
                // of this logger or another that shares its device ID.
                m_upgradeDidNotTake = false;
                ResetDeviceDisplay();
                Events()->DeviceLost();
                // A request made for the logger that has just gone has no
                // logger to go to, and is not carried over to the next one.
                g_pendingEvents &= ~EVT_CONFIGURE;
                m_configureAfterUpgrade = false;
                // Nor is a second reading of the block of a logger back
                // from its upgrade: if it comes back again, its opening
                // reads it, and until then its return is waited for only
                // as long as any restart's.
                m_restartRetryDue = false;
            }
        }
        if (m_restartRetryDue && DeviceOpen() && Now() >= m_restartRetryAt) {
            m_restartRetryDue = false;
            LoadOpenedDevice();
        }
        WatchRestart();
        ProcessPendingEvents();
        if (g_configPending && g_deviceCount.load(std::memory_order_acquire) != 0) SendConfiguration();
    }

    m_timer.SetTimer(TIMER_ID, period);
    RefreshClock();
}

// The logger that stops answering in the middle of its image is sent the
// same report again every second; after UPGRADE_STALL_LIMIT without an
// answer accepted the upgrade ends as if it had refused the image: the
// button keeps its last text until the logger is unplugged, and the reader
// sends it nothing more.
void CUSBDlg::WatchImageStall() {
    if (!m_imageStall.Stalled(ImageProgress(), Now())) return;
    m_upgradeBranch.EndUpgrade(UpgradeOutcome::Stalled, UPGRADE_INTERRUPTED_MESSAGE);
}

// A device has just been opened. Any refusal leaves it open but unused, with
// the button at NoLogger, until it is unplugged and found again.
void CUSBDlg::ConnectDevice() {
    SetLinkEvent(LINK_NONE);  // the reader may read again
    SetReadBackLine(u"");     // it spoke of another logger, or of this one before
    m_imageProblemShown = false;
    m_restartLoads = 0;
    m_restartRetryDue = false;
    LoadOpenedDevice();
}

bool CUSBDlg::ImageBeingSent() const { return Upgrading(); }
uint32_t CUSBDlg::ImageBytesSent() const { return g_imageSent.load(); }
bool CUSBDlg::LoggerOpen() const { return DeviceOpen(); }
bool CUSBDlg::AwaitingRestart() const { return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_RESTARTING; }

LoadedLogger CUSBDlg::LoadedOne() {
    return {g_fwVersion, g_ch3Type, m_form.GetWindowText(IDC_DEVICE_ID), m_form.GetWindowText(IDC_DEVICE_NAME)};
}

// Steps 2 on of the connect procedure, also run again for a logger back from
// its upgrade whose block could not be read at once.
void CUSBDlg::LoadOpenedDevice() {
    const bool read = ReadParameterBlock();
    bool usable = read;
    if (read) {
        g_fwVersionHi = g_deviceInfo[BLOCK_FW_VERSION_HIGH.offset];
        g_fwVersion = static_cast<uint16_t>(g_deviceInfo[BLOCK_FW_VERSION_HIGH.offset] * 256 +
                                            g_deviceInfo[BLOCK_FW_VERSION_LOW.offset]);
        usable = g_fwVersion < FW_VERSION_LIMIT;
        if (usable) {
            g_deviceType = g_deviceInfo[BLOCK_DEVICE_TYPE.offset];
            usable = g_deviceType == DEVICE_TYPE_LOGGER;
        }
    }
    bool restarting = g_upgradeState.load(std::memory_order_acquire) == UPGRADE_RESTARTING;
    if (restarting && usable && ReadBlockText(g_deviceInfo, BLOCK_DEVICE_ID) != m_upgradedDeviceId) {
        // Only the logger that was upgraded is configured without a press of
        // the button; this one is loaded as on any plug.
        EndRestart(UpgradeOutcome::NotBack, ANOTHER_LOGGER_MESSAGE);
        restarting = false;
    }
    // The logger back from its upgrade gets the form the user configured,
    // not its own settings, which the new firmware may have reset.
    const bool loadAll = !restarting && m_form.GetCheck(IDC_LOCK_SETTINGS) == 0;
    if (usable && !LoadDeviceParameters(loadAll)) {
        // Refused with its own message: trying again would only repeat it.
        if (restarting) EndRestart(UpgradeOutcome::RestartUnreadable, nullptr);
        Events()->DeviceRefused(RefusalOf(g_deviceInfo));
        return;
    }
    if (usable && loadAll) m_loggerSettingsLoaded = true;
    if (!usable) {
        if (restarting) {
            RetryRestartLoad();
        } else {
            Events()->DeviceRefused(RefusalOf(g_deviceInfo));
        }
        return;
    }

    if (restarting && EndRestartIfUpgradeDidNotTake()) return;
    if (restarting) {
        // Back after an upgrade: the configuration goes out in this tick.
        m_restartRetryDue = false;
        g_pendingEvents |= EVT_CONFIGURE;
        m_configureAfterUpgrade = true;
        SetUpgradeState(UPGRADE_IDLE);
        Events()->DeviceLoaded(LoadedOne());
        return;
    }
    SetButton(ButtonStep::Ready, true);
    if (m_form.GetCheck(IDC_AUTO_SETUP) == 1) g_pendingEvents |= EVT_CONFIGURE;
    Events()->DeviceLoaded(LoadedOne());
}

// A logger back from its restart that still reports a version older than
// the image it confirmed did not take the image. It is not sent the image
// again without a word (that could go on for as long as it is plugged): it
// stays on the form with the settings the user gave, the button offers
// Ready again, and a press writes them without an upgrade.
bool CUSBDlg::EndRestartIfUpgradeDidNotTake() {
    if (g_fwVersion >= m_upgradedImageVersion) return false;
    m_upgradeDidNotTake = true;
    m_restartRetryDue = false;
    m_restartDeadline.reset();
    SetUpgradeState(UPGRADE_IDLE);
    SetButton(ButtonStep::Ready, true);
    ShowUpgradeOutcome(UpgradeOutcome::DidNotTake,
                       FormatText(u"the logger restarted but still reports %s: its upgrade did not take",
                                  {FirmwareVersionNumber(g_fwVersion)}));
    Events()->DeviceLoaded(LoadedOne());
    return true;
}

// A logger just back from its upgrade may not answer at once: its block is
// read again a few times, as after a fresh plug, before the user is asked to
// plug it in again.
void CUSBDlg::RetryRestartLoad() {
    if (++m_restartLoads < RESTART_LOAD_ATTEMPTS) {
        m_restartRetryDue = true;
        m_restartRetryAt = Now() + RESTART_LOAD_PAUSE;
        return;
    }
    EndRestart(UpgradeOutcome::RestartUnreadable, UNREADABLE_AFTER_RESTART_MESSAGE);
}

// The upgraded logger is waited for a bounded time: a logger that never
// comes back must not leave the next one plugged in, at any later time, to
// be configured without a word.
void CUSBDlg::WatchRestart() {
    if (g_upgradeState.load(std::memory_order_acquire) != UPGRADE_RESTARTING) {
        m_restartDeadline.reset();
        return;
    }
    if (!m_restartDeadline) m_restartDeadline = Now() + RESTART_RETURN_LIMIT;
    if (Now() >= *m_restartDeadline && !m_restartRetryDue) {
        EndRestart(UpgradeOutcome::NotBack, NOT_BACK_MESSAGE);
    }
}

void CUSBDlg::EndRestart(UpgradeOutcome outcome, const char16_t* message) {
    m_restartRetryDue = false;
    m_restartDeadline.reset();
    SetUpgradeState(UPGRADE_IDLE);
    SetButton(ButtonStep::NoLogger, false);
    if (message) ShowUpgradeOutcome(outcome, message);
}

void CUSBDlg::ResetDeviceDisplay() {
    if (g_configPending) {
        ShowConfigurationOutcome(ConfigurationOutcome::Interrupted,
                                 u"Configuration interrupted. Please ensure the device is properly connected!");
    }
    ClearRecordQueue();
    m_form.SetWindowText(IDC_VDD_BAT, u"");
    InvalidateControl(IDC_VDD_BAT);
    m_form.SetWindowText(IDC_FW_VERSION, FW_VERSION_LABEL);
    InvalidateControl(IDC_FW_VERSION);
    m_form.SetWindowText(IDC_MAX_REC_TIME, u"Maximum Recording Time:");
    InvalidateControl(IDC_MAX_REC_TIME);
    SetReadBackLine(u"");
    // An upgrade in progress keeps its text on the button.
    if (g_upgradeState.load(std::memory_order_acquire) == UPGRADE_IDLE) SetButton(ButtonStep::NoLogger, false);
}

void CUSBDlg::SetButton(ButtonStep step, bool enabled) {
    m_form.EnableWindow(IDC_CONFIGURE, enabled);
    ShowButton({step});
    InvalidateControl(IDC_CONFIGURE);
}

void CUSBDlg::ShowButton(ButtonState state) {
    m_form.SetWindowText(IDC_CONFIGURE, ButtonText(state));
    Events()->ButtonChanged(state);
}
