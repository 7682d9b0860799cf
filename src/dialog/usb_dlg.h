#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "dialog/button_texts.h"
#include "dialog/dialog_events.h"
#include "dialog/event_sink_slot.h"
#include "dialog/upgrade/dialog_upgrade_branch.h"
#include "dialog/upgrade/image_stall.h"
#include "hid/reader_thread.h"
#include "params/block_layout.h"
#include "params/field_validators.h"
#include "platform/dialog_controls.h"
#include "platform/timer_host.h"
#include "platform/waits.h"
#include "upgrade/upgrade_plan.h"
#include "upgrade/upgrade_transfer.h"

struct DeviceParameterBlock;

// The main dialog's logic. It owns the form and the reader thread, but no
// widget: a front end renders the form and calls the handlers through it.
// Its operations are defined in this folder's subfolders (the timer tick in
// loop/, loading and writing the configuration in configuration/, units and
// the clock in fields/, the upgrade in upgrade/).
class CUSBDlg {
public:
    explicit CUSBDlg(TimerHost& timer);
    ~CUSBDlg();
    CUSBDlg(const CUSBDlg&) = delete;
    CUSBDlg& operator=(const CUSBDlg&) = delete;

    Form& form() { return m_form; }

    // Where the dialog's outcomes go besides its message boxes; nullptr:
    // nowhere. The sink must outlive the dialog or be replaced first; a call
    // to the old sink under way on another thread ends before this returns.
    void SetEventSink(DialogEvents* sink) { m_events.Set(sink); }
    EventSinkSlot::Held Events() { return m_events.Hold(); }

    // Whether a configuration that went out whole is read back from the
    // logger and compared with what was sent (on unless turned off).
    void SetVerifyAfterWrite(bool verify) { m_verifyAfterWrite.store(verify, std::memory_order_release); }

    // Fills the form with its defaults, resets the link state, starts the
    // reader thread and arms the timer. Returns true.
    bool OnInitDialog();

    // The message map: routes a control's notification to its handler.
    void OnNotify(int id, Notification what);

    // Repaints the dialog area under one control.
    void InvalidateControl(int id);

    // Timer tick and the device state machine (loop/).
    void OnTimer(int timerId);
    void ResetDeviceDisplay();
    void ProcessPendingEvents();
    void SendConfiguration();
    // Reads the block again after `sent` went out whole and says whether the
    // logger keeps it; the form is left as it is.
    void ReadBackConfiguration(std::span<const ParameterRecord> sent);

    // Handlers of the message map.
    void OnBnClickedConfigure();
    void OnCbnSelchangeTimeZone();
    void OnCbnSelchangeDateFormat();
    void OnCbnSelchangeTempUnit();
    void OnCbnSelchangeCh3Unit();
    void OnCbnSelchangeReportLanguage();
    void OnEnChangeLogInterval();
    void OnBnClickedLockSettings();
    void OnEnChangeTempLow();
    void OnEnChangeTempHigh();
    void OnEnChangeHumLow();
    void OnEnChangeHumHigh();
    void OnBnClickedTimedStart();
    void OnBnClickedEnableAlarm();

    // Field readers of the dialog (fields/): validate a control's text and, on
    // failure, put the caret at its end and the focus on it.
    ValidationResult ReadIntegerField(int controlId, int32_t& value, int32_t min, int32_t max,
                                      FieldName name = std::nullopt);
    ValidationResult ReadDecimalField(int controlId, double& value, FieldName name, double min,
                                      double max);
    // Keeps at most one character after the decimal point; false when it cut.
    bool TrimAlertDecimals(int controlId);
    // The caret after the field's last character, and the focus on it.
    void FocusFieldEnd(int controlId);

    // Loading, validating and encoding the configuration (configuration/).
    bool LoadDeviceParameters(bool loadAll);
    bool ValidateForm();
    bool BuildConfiguration();
    // Alert readers: read the edit in the unit shown, check it against the
    // logger's range and keep it in the base unit (configuration/).
    bool ReadTempLowAlert(FieldName name = std::nullopt);
    bool ReadTempHighAlert(FieldName name = std::nullopt);
    bool ReadCh3Alert(bool low, FieldName name = std::nullopt);
    // The third-channel limit as its record carries it, in the base unit of
    // the records (cubic metres per minute for an air-flow unit).
    double Ch3RecordValue(bool low);

    // The work of the form events (fields/).
    void UpdateMaxRecordingTime();   // EVT_LOG_INTERVAL
    void RereadTempLow();            // EVT_TEMP_LOW
    void RereadTempHigh();           // EVT_TEMP_HIGH
    void ShowTempUnit();             // EVT_TEMP_UNIT
    void ShowCh3Unit();              // EVT_CH3_UNIT
    void FollowReportLanguage();     // EVT_REPORT_LANGUAGE
    void ApplyAlarmEnabling();       // EVT_ENABLE_ALARM
    void ApplyLockSettings();        // EVT_LOCK_SETTINGS
    void KeepCelsiusOnly();
    void ApplyTimeZone();            // EVT_TIME_ZONE
    void ApplyDateFormat();          // EVT_DATE_FORMAT
    // Sets g_zoneMinutes from the selected item; false (and g_zoneMinutes
    // kept) when it does not parse.
    bool ParseTimeZoneItem();
    void RefreshClock();
    // Selects the time-zone item of `offset` minutes east of UTC, or
    // "UTC+00:00" when the list has none.
    void SelectTimeZone(int16_t offset);

    // Firmware upgrade (upgrade/).
    bool CheckFirmwareUpgrade();
    // What Configure would do first for the loaded logger; nothing is armed.
    UpgradePlan PlannedUpgrade() const;
    // A press of Configure would send the loaded logger an image (as far as
    // can be told before the image is checked against the logger).
    bool UpgradeDue() const;
    void StartUpgrade();
    // Writes the next upgrade report (resend false) or the last one again;
    // 0, or -1 when the write failed at once. Runs on the reader thread once
    // the first block has gone.
    int SendUpgradeStep(bool resend);
    // Whether an image is being sent to the logger, and whether a logger that
    // took one is awaited back from its restart. From any thread.
    bool ImageBeingSent() const;
    bool AwaitingRestart() const;
    // Bytes of the image gone so far.
    uint32_t ImageBytesSent() const;
    // Ends the waits of the exchanges with the logger at once, from any
    // thread (the user asked again to stop): an exchange under way returns
    // as if the logger had gone, except a configuration begun, which is
    // sent whole first. Holds until the next dialog starts.
    static void StopExchanges();
    // Whether the link to a logger is open: false from the moment the reader
    // has found it gone, before the tick that tells the loss.
    bool LoggerOpen() const;
    // Whether a logger's settings have been put on the form since the dialog
    // started (a logger loaded with "Lock Settings" ticked leaves the form as
    // it was). They stay after the logger is unplugged.
    bool LoggerSettingsLoaded() const { return m_loggerSettingsLoaded; }

    // The image on its way to the logger, driven by the reader thread.
    UpgradeTransfer& Transfer() { return m_upgradeTransfer; }

private:
    void ConnectDevice();
    LoadedLogger LoadedOne();
    void LoadOpenedDevice();
    void RetryRestartLoad();
    // Gives up an image the logger has accepted no block of for
    // UPGRADE_STALL_LIMIT, as if the logger had refused it.
    void WatchImageStall();
    // How far the image has gone: changes with every answer it accepts.
    uint64_t ImageProgress() const;
    // The logger back from its restart still reports an older version than
    // the image it was sent; true when it was ended so.
    bool EndRestartIfUpgradeDidNotTake();
    void WatchRestart();
    // Leaves the restarting state; shows `message` (with its outcome) unless null.
    void EndRestart(UpgradeOutcome outcome, const char16_t* message);
    void RunConfigureStep();
    void SetButton(ButtonStep step, bool enabled);
    // The button's text for `state`, raised as its event; from either thread.
    void ShowButton(ButtonState state);
    void SetReadBackLine(std::u16string text);
    // Steps of loading and validating (configuration/).
    void ShowCh3Type(uint8_t ch3Type);
    void LoadSettings(const DeviceParameterBlock& block);
    void LoadCh3Alerts(const DeviceParameterBlock& block);
    void ShowBlockText(int controlId, BlockField field);
    bool ReadTempAlert(int controlId, double& celsius, double& fahrenheit, FieldName name);
    bool ValidateTextField(int controlId, std::span<uint8_t> field, bool checkChars, bool allowEmpty,
                           std::u16string_view name);
    bool ValidatePdfPassword();
    bool BuildUpgradeReport();

    // Shows `text` and raises the outcome it stands for.
    void ShowConfigurationOutcome(ConfigurationOutcome outcome, std::u16string_view text);
    void ShowUpgradeOutcome(UpgradeOutcome outcome, std::u16string_view text);

    Form m_form;
    TimerHost& m_timer;
    DialogEvents m_noEvents;
    EventSinkSlot m_events{m_noEvents};
    std::atomic<bool> m_verifyAfterWrite{true};
    // Before m_reader, which drives the upgrade through them.
    UpgradeTransfer m_upgradeTransfer;
    DialogUpgradeBranch m_upgradeBranch{*this};
    // The logger plugged last has been told that its upgrade image is
    // missing; told again only after the next plug.
    bool m_imageProblemShown = false;
    bool m_loggerSettingsLoaded = false;
    // The offset the time-zone list gave at its revision m_zoneRevision, so
    // that a tick parses the selected item only after the list has changed.
    std::optional<uint64_t> m_zoneRevision;
    int32_t m_zoneParsed = 0;
    // The identity texts as last loaded into their edits: the text shown and
    // the logger's bytes behind it.
    struct LoadedText {
        std::u16string shown;
        std::string bytes;
    };
    std::map<int, LoadedText> m_loadedTexts;
    // Loads of a logger back from its upgrade that failed, and when the next
    // is due.
    int m_restartLoads = 0;
    bool m_restartRetryDue = false;
    MonotonicTime m_restartRetryAt{};
    // Until when the upgraded logger is waited for, and the device ID it had
    // before its upgrade, by which it is known when it comes back.
    std::optional<MonotonicTime> m_restartDeadline;
    std::string m_upgradedDeviceId;
    // The version the image being sent brings: a logger back from its
    // restart with an older one did not take it.
    uint16_t m_upgradedImageVersion = 0;
    ImageStallWatch m_imageStall;
    // The logger plugged in came back from its upgrade still on its old
    // firmware. Another attempt would most likely end the same way, so it is
    // configured without one until the user unplugs it: plugged in again
    // (or another logger, which may carry the same device ID) it is tried
    // anew.
    bool m_upgradeDidNotTake = false;
    // The configuration requested is the one that follows an upgrade: a
    // field the new firmware's block refuses is told as such.
    bool m_configureAfterUpgrade = false;
    ReaderThread m_reader;
};
