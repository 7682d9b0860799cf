#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_events.h"
#include "app/headless_front_end.h"
#include "app/usb_dlg.h"
#include "params/read_back.h"
#include "platform/hid_access.h"
#include "platform/message_box.h"
#include "platform/path_filtered_access.h"
#include "profile/profile.h"

// What a logger says about itself once loaded.
struct LoggerIdentity {
    std::string path;
    std::string firmware;  // "V5.016"
    std::string channel;   // "illuminance", "noise", "wind speed"
    std::string deviceId;
    std::string name;
};

// How an apply ended, as the events of the dialog told it.
struct ApplyOutcome {
    bool written = false;  // the configuration went out whole
    std::optional<ConfigurationOutcome> configuration;
    std::optional<ReadBackReport> readBack;  // when verified
    std::vector<UpgradeOutcome> upgrades;
    bool lost = false;     // the logger went before the end
    bool timedOut = false;
    std::string firmwareBefore, firmwareAfter;
};

// The dialog's logic (CUSBDlg, its form, timer tick and reader) run without a
// window over one logger: the one at a path of the bus, through a filter, so
// that the dialog never takes another logger for it. The process-wide state
// of the dialog allows one session at a time in a process.
//
// The dialog's message boxes become lines on `messages` (standard error),
// "datalogger-cli: " and the text; a validation message names the field it
// is about by its profile name.
class LoggerSession : private DialogEvents, private MessageBoxHost {
public:
    LoggerSession(HidAccess& bus, const std::string& path, bool verify, std::ostream& messages);
    ~LoggerSession() override;
    LoggerSession(const LoggerSession&) = delete;
    LoggerSession& operator=(const LoggerSession&) = delete;

    // NotPermitted: this user may not open the logger (the reader has said
    // so, with the fix); no wait would change that.
    enum class Load { Loaded, Refused, Absent, NotPermitted };
    // Ticks until the logger is on the form, refused, or `limit` has passed.
    Load AwaitLoaded(std::chrono::milliseconds limit);

    Form& form() { return dlg_->form(); }
    LoggerIdentity Identity();

    // Fills the form from `profile` as a person would, presses Configure and
    // ticks until the configuration (with its upgrade and read-back) has
    // ended. `fillError` is set, and nothing written, when the profile does
    // not fit the form.
    ApplyOutcome Apply(const Profile& profile, std::string& fillError,
                       const std::function<void(uint32_t sent, uint32_t size)>& progress = {});

    // Ticks until the logger has gone, or `stop()` holds.
    void AwaitGone(const std::function<bool()>& stop);

    // Which field validation refused, as the form's focus shows it: the
    // profile's name for it, or empty.
    std::string RefusedField();

private:
    void DeviceLoaded() override;
    void DeviceRefused() override;
    void DeviceLost() override;
    void ConfigurationFinished(ConfigurationOutcome outcome, std::u16string_view shown) override;
    void ConfigurationVerified(const ReadBackReport& report) override;
    void UpgradeProgress(uint32_t sent, uint32_t size) override;
    void UpgradeFinished(UpgradeOutcome outcome, std::u16string_view shown) override;

    void Show(std::u16string_view text) override;
    void Tick();
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                   std::optional<std::chrono::milliseconds> pace);
    // Writes the boxes shown since the last call, and the upgrade's progress.
    void SayMessages();

    PathFilteredAccess access_;
    const bool verify_;
    std::ostream& messages_;
    HeadlessFrontEnd frontEnd_;
    std::unique_ptr<CUSBDlg> dlg_;
    // Events and boxes; the reader thread raises some of them while it sends
    // an image, hence the lock. The progress is handed on at once.
    std::mutex mutex_;
    int loads_ = 0, refusals_ = 0, losses_ = 0;
    bool notPermitted_ = false;  // the reader said this user may not open it
    std::optional<ConfigurationOutcome> configured_;
    std::optional<ReadBackReport> readBack_;
    std::vector<UpgradeOutcome> upgrades_;
    std::vector<std::u16string> boxes_;
    std::function<void(uint32_t, uint32_t)> progress_;
    std::optional<std::pair<uint32_t, uint32_t>> progressSeen_;  // bytes sent, of
};

// The third channel's name for the block's type.
std::string ChannelName(uint8_t ch3Type);
