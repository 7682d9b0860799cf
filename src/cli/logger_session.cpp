#include "cli/logger_session.h"

#include <algorithm>
#include <utility>

#include "cli/result_printer.h"
#include "dialog/control_ids.h"
#include "params/third_channel.h"
#include "params/version_rules.h"
#include "platform/utf8.h"
#include "profile/profile_in_form.h"
#include "profile/profile_settings.h"
#include "upgrade/image_digest.h"
#include "upgrade/image_files.h"

namespace {

using namespace std::chrono_literals;

// Ticks follow each other this closely while the session works, so that a
// run costs the logger's time rather than the window's 50 ms timer.
constexpr std::chrono::milliseconds BUSY_PACE{1};
// How often a logger waiting for its upgrade's turn looks whether it has come.
constexpr std::chrono::milliseconds TURN_PACE{5};

bool EndsTheUpgrade(UpgradeOutcome outcome) {
    switch (outcome) {
    case UpgradeOutcome::Restarting:
    case UpgradeOutcome::ImageMismatch:
    case UpgradeOutcome::ImageUnusable: return false;  // the configuration follows
    default: return true;
    }
}

// The logger was sent its image, whole or in part, before the upgrade ended so.
bool ImageWasSent(UpgradeOutcome outcome) {
    switch (outcome) {
    case UpgradeOutcome::Restarting:
    case UpgradeOutcome::Refused:
    case UpgradeOutcome::ChecksumWrong:
    case UpgradeOutcome::Interrupted:
    case UpgradeOutcome::Stalled: return true;
    default: return false;
    }
}

// A reader of the command line's output may read no Chinese: the English
// comes first, the logger's own text whole after it.
std::u16string EnglishFirst(std::u16string_view text, std::u16string_view english) {
    if (english.empty()) return std::u16string(text);
    return std::u16string(english) + u" (" + std::u16string(text) + u")";
}

// A box as one or more lines of the command line's output.
std::string BoxText(const std::u16string& box) {
    std::string text = ToUtf8(box);
    // Each "\r\n" loses its '\r'. (Replacing the pair with "\n" makes GCC 12
    // at -O2 warn, -Wrestrict, about its own string header.)
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
}

}  // namespace

std::string ChannelName(uint8_t ch3Type) {
    if (const Ch3TypeInfo* info = FindCh3Type(ch3Type)) return std::string(info->name);
    return "type " + std::to_string(ch3Type);
}

LoggerSession::LoggerSession(HidAccess& bus, const std::string& path, bool verify, std::ostream& messages,
                             StopRequests* stop)
    : access_(bus, path), verify_(verify), stop_(stop), messages_(messages) {
    run_ = std::make_unique<DialogRun>(access_, frontEnd_.Timer(), static_cast<MessageBoxHost*>(this),
                                       static_cast<DialogEvents*>(this));
    dlg_ = &run_->dialog();
    dlg_->SetVerifyAfterWrite(verify_);
    run_->Start();
    if (stop_) stop_->SetImageBeingSent([dialog = dlg_] { return dialog->ImageBeingSent(); });
}

LoggerSession::~LoggerSession() {
    SayMessages();
    if (stop_) stop_->SetImageBeingSent({});
    run_.reset();  // stops the reader before the access goes
    dlg_ = nullptr;
    SayMessages();  // what the reader said while it stopped
}

void LoggerSession::Show(std::u16string_view text) { ShowWithEnglish(text, {}); }

void LoggerSession::ShowWithEnglish(std::u16string_view text, std::u16string_view english) {
    std::lock_guard lock(mutex_);
    boxes_.push_back(EnglishFirst(text, english));
}

void LoggerSession::SayMessages() {
    std::vector<std::u16string> boxes;
    bool invalid = false;
    std::optional<std::pair<uint32_t, uint32_t>> progress;
    std::function<void(uint32_t, uint32_t)> sayProgress;
    {
        std::lock_guard lock(mutex_);
        boxes.swap(boxes_);
        invalid = configured_ == ConfigurationOutcome::FormInvalid ||
                  configured_ == ConfigurationOutcome::FormInvalidAfterUpgrade;
        progress = std::exchange(progressSeen_, std::nullopt);
        sayProgress = progress_;
    }
    if (progress && !saidImage_) {
        saidImage_ = true;
        Say(Note::Step, std::string(PhaseRule(ApplyPhase::SendingImage).words));
    }
    if (progress && sayProgress) sayProgress(progress->first, progress->second);
    if (boxes.empty()) return;
    const std::string field = invalid && dlg_ ? RefusedField() : std::string();
    for (const std::u16string& box : boxes) {
        ToolSays(messages_) << (field.empty() ? "" : field + ": ") << BoxText(box) << '\n';
    }
    messages_.flush();
}

void LoggerSession::Say(Note kind, const std::string& text) {
    if (notes_) {
        notes_(kind, text);
    } else if (kind == Note::Info) {
        ToolSays(messages_) << access_.Path() << ": " << text << '\n';
    }
}

void LoggerSession::Tick() {
    frontEnd_.Tick(*dlg_);
    SayMessages();
}

bool LoggerSession::TickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                              std::optional<std::chrono::milliseconds> pace) {
    const bool reached = frontEnd_.RunUntil(*dlg_, [&] {
        SayMessages();
        return done();
    }, limit, pace);
    SayMessages();
    return reached;
}

LoggerSession::Load LoggerSession::AwaitLoaded(std::chrono::milliseconds limit) {
    const auto seen = [this] {
        std::lock_guard lock(mutex_);
        return loads_ > 0 || refusals_ > 0 || notPermitted_;
    };
    const auto stopped = [this] { return stop_ && stop_->Requested(); };
    // Another program's hold is said at once: no wait would end it.
    const auto inUse = [this] { return access_.OpenRefused(access_.Path()) == OpenRefusal::HeldElsewhere; };
    Say(Note::Step, "reading the logger");
    if (!TickUntil([&] { return seen() || stopped() || inUse(); }, limit, BUSY_PACE)) return Load::Absent;
    if (!seen()) return stopped() ? Load::Stopped : Load::InUse;
    std::lock_guard lock(mutex_);
    if (loads_ > 0) return Load::Loaded;
    return notPermitted_ ? Load::NotPermitted : Load::Refused;
}

LoggerIdentity LoggerSession::Identity() {
    LoggerIdentity id;
    id.path = access_.Path();
    {
        std::lock_guard lock(mutex_);
        if (loaded_) id.firmware = ToUtf8(FirmwareVersionNumber(loaded_->firmware));
        id.channel = ChannelName(loaded_ ? loaded_->ch3Type : 0);
    }
    id.deviceId = ToUtf8(form().GetWindowText(IDC_DEVICE_ID));
    id.name = ToUtf8(form().GetWindowText(IDC_DEVICE_NAME));
    return id;
}

LoggerRefusal LoggerSession::Refusal() {
    std::lock_guard lock(mutex_);
    return refusal_;
}

std::string LoggerSession::RefusedField() {
    const int focus = form().GetFocus();
    for (const ProfileSettingInfo& info : ProfileSettings()) {
        if (info.controlId == focus) return std::string(info.name);
    }
    return {};
}

ApplyOutcome LoggerSession::Apply(const Profile& profile, std::string& fillError,
                                  const std::function<void(uint32_t, uint32_t)>& progress) {
    StopRequests* const stop = stop_;
    ApplyOutcome outcome;
    outcome.firmwareBefore = Identity().firmware;
    uint8_t typeBefore = 0;
    {
        std::lock_guard lock(mutex_);
        if (loaded_) typeBefore = loaded_->ch3Type;
    }
    outcome.firmwareAfter = outcome.firmwareBefore;
    if (StopEnds(ApplyPhase::Filling, outcome)) return outcome;
    int lossesBefore = 0;
    {
        std::lock_guard lock(mutex_);
        configured_.reset();
        readBack_.reset();
        goneAtReadBack_ = false;
        upgrades_.clear();
        lossesBefore = losses_;
    }
    const ProfileFit fit = FillAndValidate(profile);
    if (!fit.fillError.empty()) {
        fillError = fit.fillError;
        return outcome;
    }
    if (!fit.ok()) {
        {
            std::lock_guard lock(mutex_);
            configured_ = ConfigurationOutcome::FormInvalid;
        }
        const std::string& field = fit.validationField;
        for (const std::string& line : fit.validation) {
            ToolSays(messages_) << (field.empty() ? "" : field + ": ") << line << '\n';
        }
        messages_.flush();
        outcome.configuration = ConfigurationOutcome::FormInvalid;
        return outcome;
    }
    if (StopEnds(ApplyPhase::Validating, outcome)) return outcome;
    {
        std::lock_guard lock(mutex_);
        progress_ = progress;
    }
    NamedMutex turn;
    if (dlg_->UpgradeDue()) {
        if (!AwaitUpgradeTurn(turn, lossesBefore, outcome)) {
            std::lock_guard lock(mutex_);
            progress_ = nullptr;
            return outcome;
        }
        if (turn.Held()) access_.FollowUpgrade(true);
    }
    // The turn ends once the image has been taken and the logger is back
    // (or the upgrade ended otherwise): the configuration that follows
    // needs no turn.
    const auto endTurn = [&] {
        if (!turn.Held()) return;
        access_.FollowUpgrade(false);
        turn.Release();
    };
    int loadsAtPress = 0;
    {
        std::lock_guard lock(mutex_);
        loadsAtPress = loads_;
    }
    const bool upgrading = dlg_->UpgradeDue();
    // Each phase's words once, as the dialog comes to it; the image's with
    // its first progress (SayMessages).
    ApplyPhases phases;
    if (!upgrading) {
        Say(Note::Step, std::string(PhaseRule(ApplyPhase::Writing).words));
        phases.Said(ApplyPhase::Writing);
    }
    saidImage_ = false;
    form().UserClicks(IDC_CONFIGURE);
    const auto seen = [&] { return SeeApply(upgrading, loadsAtPress); };
    // The limits run on the program's clock, each phase's as its rule says.
    phases.StartClock(Now());
    bool toldFinishing = false;
    const auto over = [&] {
        phases.SayReached(seen(), [this](const ApplyPhaseRule& rule) {
            Say(rule.worthKnowing ? Note::Info : Note::Step, std::string(rule.words));
        });
        if (ApplyEnded(lossesBefore)) return true;
        if (turn.Held() && UpgradeOver()) endTurn();
        const ApplyPhase phase = ApplyPhases::PhaseOf(seen());
        if (phases.OutOfTime(phase, Now())) {
            outcome.timedOut = true;
            return true;
        }
        if (!stop || !stop->Requested()) return false;
        stop->Announce(messages_);
        switch (ApplyPhases::StopIn(phase, stop->Count())) {
        case OnStop::CutsLink:
            CUSBDlg::StopExchanges();
            outcome.stopped = true;
            return true;
        case OnStop::FinishesFirst:
            if (!toldFinishing) {
                toldFinishing = true;
                ToolSays(messages_) << access_.Path()
                                    << ": the logger's firmware upgrade is finished first, with its restart and settings\n";
            }
            break;
        case OnStop::Ends:
        case OnStop::GoesOn: break;
        }
        messages_.flush();
        return false;
    };
    TickUntil(over, std::chrono::milliseconds::max(), BUSY_PACE);
    endTurn();
    EndOfApply(outcome, lossesBefore, typeBefore);
    return outcome;
}

void LoggerSession::EndOfApply(ApplyOutcome& outcome, int lossesBefore, uint8_t typeBefore) {
    std::lock_guard lock(mutex_);
    progress_ = nullptr;
    outcome.configuration = configured_;
    outcome.readBack = readBack_;
    outcome.upgrades = upgrades_;
    outcome.upgradeStalled = !upgrades_.empty() && upgrades_.back() == UpgradeOutcome::Stalled;
    outcome.written = configured_ == ConfigurationOutcome::Written;
    outcome.lost = losses_ > lossesBefore && !configured_;
    outcome.lostAfterWrite = outcome.written && (losses_ > lossesWhenWritten_ || goneAtReadBack_);
    // A second request cuts the read-back short (the configuration itself
    // is never cut): said as stopped, not as a logger that could not be read.
    if (outcome.written && stop_ &&
        ApplyPhases::StopIn(ApplyPhase::Verifying, stop_->Count()) == OnStop::CutsLink) {
        outcome.stopped = true;
    }
    // As the logger was last loaded: after a restart, the firmware it came
    // back with, even if it has gone since.
    if (loaded_) outcome.firmwareAfter = ToUtf8(FirmwareVersionNumber(loaded_->firmware));
    if (configured_ == ConfigurationOutcome::FormInvalid || configured_ == ConfigurationOutcome::FormInvalidAfterUpgrade) {
        outcome.refusedField = RefusedField();
    }
    // The image sent is the one of the logger's type as it was loaded.
    const FirmwareImageSlot* slot = FirmwareImageFor(typeBefore);
    if (slot && slot->image && std::any_of(upgrades_.begin(), upgrades_.end(), ImageWasSent)) {
        outcome.imageSha256 = ImageSha256(*slot->image);
    }
}

bool LoggerSession::StopEnds(ApplyPhase phase, ApplyOutcome& outcome) {
    if (!stop_ || !stop_->Requested() || ApplyPhases::StopIn(phase, stop_->Count()) != OnStop::Ends) return false;
    outcome.stopped = true;
    return true;
}

ApplySeen LoggerSession::SeeApply(bool upgrading, int loadsAtPress) {
    ApplySeen seen;
    seen.sending = dlg_->ImageBeingSent();
    seen.restarting = dlg_->AwaitingRestart();
    seen.upgrading = upgrading;
    seen.verify = verify_;
    std::lock_guard lock(mutex_);
    seen.back = loads_ > loadsAtPress;
    seen.written = configured_ == ConfigurationOutcome::Written;
    return seen;
}

bool LoggerSession::ApplyEnded(int lossesBefore) {
    std::lock_guard lock(mutex_);
    if (!upgrades_.empty() && EndsTheUpgrade(upgrades_.back())) return true;
    if (configured_) return *configured_ != ConfigurationOutcome::Written || !verify_ || readBack_.has_value();
    // The logger leaves while it restarts after its upgrade, and comes
    // back; a loss while the image is sent is told as an interrupted
    // upgrade first.
    return losses_ > lossesBefore && !dlg_->AwaitingRestart() && !dlg_->ImageBeingSent();
}

bool LoggerSession::UpgradeOver() {
    if (dlg_->ImageBeingSent() || dlg_->AwaitingRestart()) return false;
    std::lock_guard lock(mutex_);
    return !upgrades_.empty() || configured_.has_value();
}

ProfileFit LoggerSession::FillAndValidate(const Profile& profile) {
    ProfileFit fit;
    const FillResult fill = FillForm(profile, form(), [this] { Tick(); });
    if (!fill.ok()) {
        fit.fillError = fill.error;
        for (const std::string& line : fill.notSet) fit.fillError += (fit.fillError.empty() ? "" : "\n") + line;
        fit.refused = fill.refused;
        return fit;
    }
    SayMessages();  // what the filling raised, apart from the validation's
    // Each step of the validation that can fail on a profile puts the focus
    // on its field, except the PDF password's length, which leaves it where
    // it was (the time zone's, the other, cannot fail on an item of the
    // list): from here, the focus names the field refused.
    form().SetFocus(IDC_PDF_PASSWORD);
    if (dlg_->ValidateForm()) return fit;
    std::vector<std::u16string> boxes;
    {
        std::lock_guard lock(mutex_);
        boxes.swap(boxes_);
    }
    fit.validationField = RefusedField();
    std::string reason;
    for (const std::u16string& box : boxes) {
        fit.validation.push_back(BoxText(box));
        reason += (reason.empty() ? "" : "; ") + fit.validation.back();
    }
    fit.refused.push_back({fit.validationField.empty() ? "the form" : fit.validationField, reason});
    return fit;
}

bool LoggerSession::AwaitUpgradeTurn(NamedMutex& turn, int lossesBefore, ApplyOutcome& outcome) {
    const auto lost = [&] {
        std::lock_guard lock(mutex_);
        return losses_ > lossesBefore;
    };
    const auto stopped = [this] { return stop_ && stop_->Requested(); };
    bool told = false;
    TickUntil([&] {
        turn = NamedMutex::Create(UPGRADE_MUTEX_NAME);
        if (turn.Held() || !turn.AlreadyExists()) return true;
        if (!told) {
            told = true;
            Say(Note::Info, std::string(PhaseRule(ApplyPhase::AwaitingTurn).words));
        }
        return lost() || stopped();
    }, std::chrono::milliseconds::max(), TURN_PACE);
    if (turn.Held() || !turn.AlreadyExists()) return true;
    if (stopped()) {
        stop_->Announce(messages_);
        outcome.stopped = true;
    } else {
        outcome.lost = true;
    }
    return false;
}

void LoggerSession::AwaitGone(const std::function<bool()>& stop) {
    int lossesBefore = 0;
    {
        std::lock_guard lock(mutex_);
        lossesBefore = losses_;
    }
    const auto gone = [&] {
        std::lock_guard lock(mutex_);
        return losses_ > lossesBefore;
    };
    while (!gone() && !stop()) TickUntil([&] { return gone() || stop(); }, 1s, std::nullopt);
}

void LoggerSession::DeviceLoaded(const LoadedLogger& logger) {
    std::lock_guard lock(mutex_);
    ++loads_;
    loaded_ = logger;
}

void LoggerSession::DeviceRefused(const LoggerRefusal& refusal) {
    std::lock_guard lock(mutex_);
    ++refusals_;
    refusal_ = refusal;
}

// Raised on the reader thread once its box is on `messages`' list: the box is
// said before the wait for the load ends on it.
void LoggerSession::LinkRefused(OpenRefusal refusal) {
    std::lock_guard lock(mutex_);
    notPermitted_ = notPermitted_ || RefusesThisUser(refusal);
}

void LoggerSession::DeviceLost() {
    std::lock_guard lock(mutex_);
    ++losses_;
}

void LoggerSession::ConfigurationFinished(ConfigurationOutcome outcome, std::u16string_view) {
    std::lock_guard lock(mutex_);
    configured_ = outcome;
    lossesWhenWritten_ = losses_;
}

void LoggerSession::ConfigurationVerified(const ReadBackReport& report) {
    // Raised on the dialog's thread as the read-back ends: a logger that
    // went in the meantime is told lost only by a later tick.
    const bool gone = !dlg_->LoggerOpen();
    std::lock_guard lock(mutex_);
    readBack_ = report;
    goneAtReadBack_ = gone;
}

// Raised on the reader thread while it sends the image: kept, and handed on
// from the dialog's thread, which writes everything the session says.
void LoggerSession::UpgradeProgress(uint32_t sent, uint32_t size) {
    std::lock_guard lock(mutex_);
    progressSeen_ = {sent, size};
}

void LoggerSession::UpgradeFinished(UpgradeOutcome outcome, std::u16string_view) {
    std::lock_guard lock(mutex_);
    upgrades_.push_back(outcome);
}
