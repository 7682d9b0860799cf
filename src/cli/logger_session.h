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

#include "app/dialog_run.h"
#include "app/headless_front_end.h"
#include "cli/apply_phases.h"
#include "cli/stop_requests.h"
#include "dialog/dialog_events.h"
#include "dialog/upgrade/image_stall.h"
#include "dialog/usb_dlg.h"
#include "hid/hid_access.h"
#include "hid/path_filtered_access.h"
#include "params/read_back.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "profile/profile.h"
#include "profile/profile_in_form.h"
#include "upgrade/upgrade_plan.h"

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
    // Written, then the logger went before it was read back: the closing
    // command has no answer, so nothing says that the logger kept what it
    // was sent (it may even have gone before the command was written).
    bool lostAfterWrite = false;
    bool timedOut = false;
    // The logger accepted no block of its image for UPGRADE_STALL_LIMIT.
    bool upgradeStalled = false;
    // A stop was requested: before the configuration started, a second
    // time once no image was being sent, or a second time by the end of a
    // configuration written (its read-back may have been cut short).
    bool stopped = false;
    std::string firmwareBefore, firmwareAfter;
    // The SHA-256 of the image the logger was sent, whole or in part (also
    // one it refused or summed otherwise): which image a logger had.
    std::string imageSha256;
    // The profile's name of the field the form refused (FormInvalid), where
    // the form's focus tells it.
    std::string refusedField;
};

// A profile put into a logger's form as Apply puts it, and the form then
// validated as a press of Configure validates it, with nothing sent: what
// Apply would refuse, which `check` says without writing.
struct ProfileFit {
    // The profile does not fit the form: each line as Apply's `fillError`.
    std::string fillError;
    // What the form's validation said of the field it refused, a line each,
    // and the profile's name of that field where its focus tells it.
    std::vector<std::string> validation;
    std::string validationField;
    // Every setting refused, by its profile name ("the form" when the
    // validation's focus names none), with its reason.
    std::vector<SettingRefusal> refused;
    bool ok() const { return refused.empty(); }
};

// A logger's firmware upgrade takes this name from its first block until the
// logger is back from its restart: one upgrade at a time among the user's
// runs, so that each restarted logger is followed to its new node alone.
constexpr char UPGRADE_MUTEX_NAME[] = "_Upgrade_";

// The dialog's logic (CUSBDlg, its form, timer tick and reader) run without a
// window over one logger: the one at a path of the bus, through a filter, so
// that the dialog never takes another logger for it. The process-wide state
// of the dialog allows one session at a time in a process.
//
// The dialog's message boxes become lines on `messages` (standard error),
// "datalogger-cli: " and the text (a Chinese one in English first, the
// original after it); a validation message names the field it is about by
// its profile name.
class LoggerSession : private DialogEvents, private MessageBoxHost {
public:
    // `stop`, when given, ends the waits of the session as each says.
    LoggerSession(HidAccess& bus, const std::string& path, bool verify, std::ostream& messages,
                  StopRequests* stop = nullptr);
    ~LoggerSession() override;
    LoggerSession(const LoggerSession&) = delete;
    LoggerSession& operator=(const LoggerSession&) = delete;

    // NotPermitted: this user may not open the logger (the reader has said
    // so, with the fix); no wait would change that.
    // Stopped: a stop was requested before the logger was loaded.
    // InUse: another program holds the logger.
    enum class Load { Loaded, Refused, Absent, NotPermitted, Stopped, InUse };
    // Ticks until the logger is on the form, refused, or `limit` has passed.
    Load AwaitLoaded(std::chrono::milliseconds limit);

    Form& form() { return dlg_->form(); }
    LoggerIdentity Identity();

    // Fills the form from `profile` as a person would and validates the whole
    // of it; then presses Configure and ticks until the configuration (with
    // its upgrade and read-back) has ended. `fillError` is set, and nothing
    // written, when the profile does not fit the form; a field the form
    // refuses ends it as FormInvalid before anything is sent (an unattended
    // run must not replace a logger's firmware for settings it will then
    // refuse); one the upgraded logger's block refuses ends it as
    // FormInvalidAfterUpgrade.
    //
    // A stop request before the press ends it with nothing written;
    // after it the configuration, and an image with the logger's restart
    // and settings, are finished first. A second request ends it as soon as
    // no image is being sent and no configuration is under way (between its
    // first record and its closing command); it may skip the read-back.
    ApplyOutcome Apply(const Profile& profile, std::string& fillError,
                       const std::function<void(uint32_t sent, uint32_t size)>& progress = {});

    // Fills the form from `profile` as Apply does and validates it, pressing
    // nothing: the form then holds the profile, and the logger has been sent
    // nothing.
    ProfileFit FillAndValidate(const Profile& profile);

    // What a press of Configure would do first for the loaded logger; arms
    // nothing.
    UpgradePlan PlannedUpgrade() const { return dlg_->PlannedUpgrade(); }

    // Ticks until the logger has gone, or `stop()` holds.
    void AwaitGone(const std::function<bool()>& stop);

    // Notes beside the boxes: a Step for each part of the exchange (reading,
    // upgrading, writing, verifying; --verbose says them), Info for a wait
    // worth knowing of (--quiet leaves it out). Without a receiver, the Info
    // notes are said on `messages` and the steps not at all.
    enum class Note { Step, Info };
    void SetNotes(std::function<void(Note, const std::string&)> notes) { notes_ = std::move(notes); }

    // Why the dialog refused the logger (Load::Refused), as it decided.
    LoggerRefusal Refusal();

    // Which field validation refused, as the form's focus shows it: the
    // profile's name for it, or empty.
    std::string RefusedField();

private:
    void DeviceLoaded(const LoadedLogger& logger) override;
    void DeviceRefused(const LoggerRefusal& refusal) override;
    void DeviceLost() override;
    void LinkRefused(OpenRefusal refusal) override;
    void ConfigurationFinished(ConfigurationOutcome outcome, std::u16string_view shown) override;
    void ConfigurationVerified(const ReadBackReport& report) override;
    void UpgradeProgress(uint32_t sent, uint32_t size) override;
    void UpgradeFinished(UpgradeOutcome outcome, std::u16string_view shown) override;

    void Show(std::u16string_view text) override;
    void ShowWithEnglish(std::u16string_view text, std::u16string_view english) override;
    void Tick();
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                   std::optional<std::chrono::milliseconds> pace);
    // Writes the boxes shown since the last call, and the upgrade's progress.
    void SayMessages();
    void Say(Note kind, const std::string& text);
    // Waits for this logger's turn to be upgraded; meanwhile the logger stays
    // loaded. False when a stop was requested or the logger went first
    // (`outcome` says which). Taking no turn at all (the name cannot be
    // made) leaves `turn` empty: the filter then counts every logger, and
    // the dialog upgrades this one only when it is alone.
    bool AwaitUpgradeTurn(NamedMutex& turn, int lossesBefore, ApplyOutcome& outcome);
    // A stop request in `phase` ends the apply there: `outcome` says so.
    bool StopEnds(ApplyPhase phase, ApplyOutcome& outcome);
    // What a tick shows of the apply once Configure has been pressed.
    ApplySeen SeeApply(bool upgrading, int loadsAtPress);
    // The configuration pressed has ended (with its upgrade and read-back),
    // or the upgrade ended it, or the logger went.
    bool ApplyEnded(int lossesBefore);
    // The image has been taken and the logger is back, or the upgrade ended
    // otherwise: its turn is over.
    bool UpgradeOver();
    // The apply's outcome as the events told it, once its loop has ended.
    void EndOfApply(ApplyOutcome& outcome, int lossesBefore, uint8_t typeBefore);

    PathFilteredAccess access_;
    const bool verify_;
    StopRequests* const stop_;
    std::ostream& messages_;
    HeadlessFrontEnd frontEnd_;
    std::unique_ptr<DialogRun> run_;
    CUSBDlg* dlg_ = nullptr;
    // Events and boxes; the reader thread raises some of them while it sends
    // an image, hence the lock. The progress is handed on at once.
    std::mutex mutex_;
    int loads_ = 0, refusals_ = 0, losses_ = 0;
    int lossesWhenWritten_ = 0;  // losses_ when the configuration went out whole
    bool goneAtReadBack_ = false;  // the link had closed when the read-back ended
    bool notPermitted_ = false;  // the reader said this user may not open it
    std::optional<ConfigurationOutcome> configured_;
    std::optional<ReadBackReport> readBack_;
    std::vector<UpgradeOutcome> upgrades_;
    std::optional<LoadedLogger> loaded_;  // as the logger was last loaded
    LoggerRefusal refusal_;               // as the logger was last refused
    std::vector<std::u16string> boxes_;
    std::function<void(uint32_t, uint32_t)> progress_;
    std::optional<std::pair<uint32_t, uint32_t>> progressSeen_;  // bytes sent, of
    std::function<void(Note, const std::string&)> notes_;
    bool saidImage_ = false;  // the upgrade's step has been said
};

// The third channel's name for the block's type.
std::string ChannelName(uint8_t ch3Type);
