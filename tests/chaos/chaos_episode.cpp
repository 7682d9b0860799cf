#include "chaos/chaos_episode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include "chaos/episode_clock.h"
#include "chaos/random_loggers.h"
#include "chaos/read_back_tolerance.h"
#include "chaos/shown_settings.h"
#include "checks/system_texts.h"
#include "dialog/form_values.h"
#include "hid/record_queue.h"
#include "platform/format_text.h"
#include "platform/message_box.h"
#include "support/block_builder.h"
#include "support/upgrade_rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait of an episode ends within this span of the program's clock, or
// of the wall: beyond either the tool is taken to hang. The longest honest
// wait is an upgrade (about a thousand answers, a frame or more each) or the
// wait for an upgraded logger that does not come back (a minute).
constexpr auto PROGRAM_TIME_LIMIT = 90s;
constexpr auto WALL_LIMIT = 60s;
// Time given to the reader to find and open a plugged logger; a logger it
// cannot open is never found, which is no fault.
constexpr auto OPEN_TIME = 1s;
// While an image is sent the tool ticks no faster than this; the ticks have
// nothing to do then, and an upgrade takes a second or more.
constexpr Clock::duration UPGRADE_PACE = 10ms;
// Nor while no logger is open: the reader looks for one every 50 ms.
constexpr Clock::duration IDLE_PACE = 10ms;

// The outcomes of the read-backs, raised on the dialog's thread (the
// episode's), and of the upgrades, some raised on the reader's.
class ReadBacks : public DialogEvents {
public:
    void ConfigurationVerified(const ReadBackReport& report) override { outcomes.push_back(report.outcome); }
    void UpgradeFinished(UpgradeOutcome outcome, std::u16string_view) override {
        std::lock_guard lock(mutex_);
        upgrades_.push_back(outcome);
    }
    bool Upgrade(UpgradeOutcome outcome) {
        std::lock_guard lock(mutex_);
        return std::find(upgrades_.begin(), upgrades_.end(), outcome) != upgrades_.end();
    }
    std::vector<ReadBackOutcome> outcomes;

private:
    std::mutex mutex_;
    std::vector<UpgradeOutcome> upgrades_;
};

class Episode {
public:
    Episode(uint32_t seed, bool slow) : rng_(seed), slow_(slow) {
        rig_.dlg->SetEventSink(&readBacks_);
        // The pause between ticks: from a fraction of a USB frame to the
        // window's own 50 ms. Every pause costs a tick's work, so the short
        // ones, which the link's idle spans fill with idle ticks, are rarer.
        const int pick = Uniform(0, 99);
        pace_ = pick < 10 ? 100us : pick < 50 ? 1ms : pick < 75 ? 10ms : 50ms;
    }

    EpisodeOutcome Run() {
        Plug();
        if (rig_.Button() == u"Configure") {
            phase_ = "editing";
            Edit();
            phase_ = "configuring";
            Configure();
            if (Completed()) {
                phase_ = "checking the logger's block";
                CheckBlock();
                CheckReadBack();
            }
        }
        if (readBacks_.Upgrade(UpgradeOutcome::Stalled)) CheckNothingSentAfterTheStall();
        phase_ = "unplugging";
        UnplugAll();
        if (readBacks_.Upgrade(UpgradeOutcome::DidNotTake)) PlugAnotherOfTheSameId();
        CheckMessages();
        return outcome_;
    }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // CHAOS_TRACE=1 tells what an episode does, to follow one found by its seed.
    void Trace(const std::string& what) {
        if (std::getenv("CHAOS_TRACE")) {
            std::cout << "tick " << ticks_ << " at " << Elapsed().count() << " us: " << what << " [" << State() << "]\n";
        }
    }
    std::chrono::microseconds Elapsed() const { return clock_.Elapsed(); }
    void Fault(const std::string& what) { outcome_.faults.push_back(phase_ + ": " + what + " [" + State() + "]"); }

    // What the tool and the episode stand at, for the report of a fault.
    std::string State() {
        std::string state = "logger kind " + std::to_string(static_cast<int>(kind_)) + ", button \"" +
                            ToUtf8(rig_.Button()) + "\", link event " + std::to_string(g_linkEvent.load()) +
                            ", upgrade state " + std::to_string(g_upgradeState.load()) + ", devices " +
                            std::to_string(g_deviceCount.load()) + ", queue " + std::to_string(g_cmdQueueLength) +
                            (g_configPending ? ", pending" : "") + (pulled_ ? ", pulled" : "") +
                            (second_ >= 0 ? ", second logger" : "") + ", messages:";
        for (const std::u16string& text : rig_.messages.Texts()) state += " \"" + ToUtf8(text) + "\"";
        return state;
    }

    // One tick, then a pause on the program's clock, in which the reader
    // (and any writer thread) does all it can before the clock moves on; the
    // button must show one of its states at every tick.
    void Step() {
        if (pullAt_ && Now() >= *pullAt_) {
            pullAt_.reset();
            Pull();
        }
        if (slowAt_ && Now() >= *slowAt_) {
            slowAt_.reset();
            ApplySlowWrites();
        }
        rig_.Tick();
        ++ticks_;
        // The tool has let go of the restarting logger; it opens it again
        // when it is back.
        if (g_upgradeState.load() == UPGRADE_RESTARTING && g_hRead.load() == INVALID_HID_HANDLE) restartLost_ = true;
        const std::u16string button = rig_.Button();
        if (!IsButtonText(button)) Fault("the button shows \"" + ToUtf8(button) + "\"");
        Clock::duration pause = pace_;
        if (g_upgradeState.load() == UPGRADE_SENDING) pause = std::max(pause, UPGRADE_PACE);
        if (g_hRead.load() == INVALID_HID_HANDLE) pause = std::max(pause, IDLE_PACE);
        WaitFor([] { return false; }, pause);
    }

    // Ticks until `done`; a wait that must end and does not is a hang.
    bool StepUntil(const std::function<bool()>& done, Clock::duration limit = PROGRAM_TIME_LIMIT,
                   bool mustEnd = true) {
        const MonotonicTime end = Now() + limit;
        const auto wallEnd = Clock::now() + WALL_LIMIT;
        for (int i = 0; !done(); ++i) {
            if (Now() > end || Clock::now() > wallEnd) {
                if (mustEnd) Fault("no end after " + std::to_string(i) + " ticks");
                return false;
            }
            Step();
        }
        return true;
    }

    static bool LinkQuiet() {
        return g_linkEvent.load() == LINK_NONE && !g_configPending && g_cmdQueueLength == 0 &&
               g_upgradeState.load() != UPGRADE_SENDING;
    }

    // After its restart the logger comes back and is read again; until the
    // tool has asked it for its block the upgrade has not settled. A read
    // that fails then leaves the tool waiting for a replug, which is settled.
    bool AwaitingRestart() {
        if (g_upgradeState.load() != UPGRADE_RESTARTING || pulled_ || GoneByFault()) return false;
        return !(restartLost_ && g_hRead.load() != INVALID_HID_HANDLE && g_linkEvent.load() == LINK_NONE);
    }

    // The logger unplugged itself at the report its fault named.
    bool GoneByFault() {
        bool gone = false;
        rig_.bus.Modify(main_, [&](SimLogger& l) {
            gone = l.faults.goAwayAtReport > 0 &&
                   l.Received().size() >= static_cast<size_t>(l.faults.goAwayAtReport);
        });
        return gone;
    }

    void Pull() {
        Trace("pulls the logger");
        rig_.bus.Unplug(main_);
        pulled_ = true;
    }

    void RandomFault(SimLogger& logger, bool atPlug) {
        const int fault = ::RandomFault(rng_, logger, kind_, atPlug, slow_, slowWrites_);
        loggerFaulted_ = loggerFaulted_ || (fault != HELD_WRITES_FAULT && fault != LATE_ANSWER_FAULT);
        Trace("fault " + std::to_string(fault) + " at report " + std::to_string(logger.Received().size()));
    }

    // Held writes are a fault of the bus, set outside its lock.
    void ApplySlowWrites() {
        if (!slowWrites_) return;
        Trace("slow writes");
        rig_.bus.SlowWrites(main_, slowWrites_->count, slowWrites_->duration);
        slowWrites_.reset();
    }

    SimLogger MakeLogger() {
        SimLogger logger = RandomLogger(rng_, kind_);
        if (kind_ == LoggerKind::OldFirmware) Trace("restart delay " + std::to_string(logger.restartDelay.count()) + " ms");
        tempUnitSelectable_ = (ReadBlockNumber(logger.Block(), BLOCK_SETTINGS_WORD) & SET_TEMP_UNIT_SELECTABLE) != 0;
        return logger;
    }

    void Plug() {
        phase_ = "plugging";
        if (Chance(0.1)) rig_.form().SetCheck(IDC_AUTO_SETUP, 1);
        SimLogger logger = MakeLogger();
        if (Chance(0.3)) RandomFault(logger, true);
        rig_.Tick();  // the first tick
        main_ = rig_.bus.Plug(std::move(logger));
        ApplySlowWrites();
        if (Chance(0.08)) second_ = rig_.bus.Plug(SimLogger());
        if (!StepUntil([] { return g_hRead.load() != INVALID_HID_HANDLE; }, OPEN_TIME, false)) return;
        StepUntil(LinkQuiet);
    }

    void Type(int id, const std::u16string& text) {
        if (!rig_.form().IsWindowEnabled(id)) return;  // as a user cannot
        Trace("types \"" + ToUtf8(text) + "\" into " + std::to_string(id));
        rig_.Type(id, text);
    }
    void Pick(int id, int index) {
        if (!rig_.form().IsWindowEnabled(id)) return;
        Trace("picks " + std::to_string(index) + " in " + std::to_string(id));
        rig_.Pick(id, index);
    }
    void Click(int id) {
        Trace("clicks " + std::to_string(id));
        rig_.Click(id);
    }

    void TypeAny(int id) {
        static const std::u16string JUNK[] = {
            u"", u"abc", u"-5", u"99999999999", u"1.2.3", u" 7", u"12a", u"€uro", u"中文",
            std::u16string(200, u'x'), u"-0", u"100000", u"a b", u"x/y"};
        Type(id, JUNK[Uniform(0, static_cast<int>(std::size(JUNK)) - 1)]);
    }

    static std::u16string Letters(std::mt19937& rng, int length) {
        std::u16string text;
        for (int i = 0; i < length; ++i) text += static_cast<char16_t>(u'A' + rng() % 26);
        return text;
    }

    void Edit() {
        constexpr int EDITS[] = {IDC_START_DELAY, IDC_LOG_INTERVAL, IDC_ALARM_LED_DUTY, IDC_RECORD_LED_DUTY,
                                 IDC_TEMP_LOW, IDC_TEMP_HIGH, IDC_HUM_LOW, IDC_HUM_HIGH, IDC_CH3_LOW,
                                 IDC_CH3_HIGH, IDC_DEVICE_NAME, IDC_DEVICE_ID, IDC_WEBSITE, IDC_USER_INFO,
                                 IDC_TRADEMARK, IDC_PDF_PASSWORD};
        constexpr int LISTS[] = {IDC_TIME_ZONE, IDC_DATE_FORMAT, IDC_REPORT_LANGUAGE, IDC_TEMP_UNIT, IDC_CH3_UNIT};
        for (int n = Uniform(0, 4); n > 0; --n) {
            switch (Uniform(0, 7)) {
            case 0: Type(IDC_START_DELAY, FormatText(u"%d", {Uniform(0, 1440)})); break;
            case 1: Type(IDC_LOG_INTERVAL, FormatText(u"%d", {Uniform(1, 86400)})); break;
            case 2: Type(Chance(0.5) ? IDC_ALARM_LED_DUTY : IDC_RECORD_LED_DUTY,
                              FormatText(u"%d", {Uniform(0, 60)})); break;
            case 3: {
                const int low = Uniform(0, 999);
                Type(IDC_HUM_LOW, FormatText(u"%1.1f", {low / 10.0}));
                Type(IDC_HUM_HIGH, FormatText(u"%1.1f", {Uniform(low + 1, 1000) / 10.0}));
                break;
            }
            case 4: {
                constexpr int TEXTS[] = {IDC_DEVICE_NAME, IDC_DEVICE_ID, IDC_WEBSITE, IDC_TRADEMARK,
                                         IDC_PDF_PASSWORD};
                Type(TEXTS[Uniform(0, 4)], Letters(rng_, Uniform(1, 8)));
                break;
            }
            case 5: TypeAny(EDITS[Uniform(0, static_cast<int>(std::size(EDITS)) - 1)]); break;
            case 6: {
                const int id = LISTS[Uniform(0, static_cast<int>(std::size(LISTS)) - 1)];
                const int count = rig_.form().GetCount(id);
                if (count > 0) Pick(id, Uniform(0, count - 1));
                break;
            }
            case 7: Click(Chance(0.5) ? IDC_ENABLE_ALARM : IDC_EXPORT_CSV); break;
            }
            Step();  // the tool takes each action before the next, as it does a user's
        }
    }

    void Configure() {
        if (Chance(0.5)) rig_.bus.Modify(main_, [this](SimLogger& l) { RandomFault(l, false); });
        if (kind_ == LoggerKind::OldFirmware && Chance(0.2)) {
            // The restart brings the old firmware back, or (where the
            // episode may cost the tool's time-outs) the logger stops
            // answering for good somewhere in its image.
            loggerFaulted_ = true;
            const bool mute = slow_ && Chance(0.5);
            rig_.bus.Modify(main_, [&](SimLogger& l) {
                if (mute) {
                    l.faults.silentAnswers = -1;
                    l.faults.silentFromReport = static_cast<int>(l.Received().size()) + Uniform(1, 1045);
                } else {
                    l.faults.keepsOldFirmware = true;
                }
            });
            Trace(mute ? "falls silent in the image" : "keeps its old firmware");
        }
        if (kind_ == LoggerKind::OldFirmware && slowWrites_ && Chance(0.5)) {
            // Held inside the image, as while the logger erases its flash.
            slowAt_ = Now() + std::chrono::milliseconds(Uniform(0, 1500));
        } else {
            ApplySlowWrites();
        }
        if (Chance(0.1)) {
            // Within the upgrade, or within the few ticks of a configuration.
            pullAt_ = Now() + (kind_ == LoggerKind::OldFirmware ? Clock::duration(std::chrono::milliseconds(Uniform(0, 1500)))
                                                         : Uniform(0, 5) * Clock::duration(pace_));
        }
        clicked_ = Chance(0.9);
        if (clicked_) Click(IDC_CONFIGURE);
        Step();
        StepUntil([this] { return LinkQuiet() && !AwaitingRestart(); });
        pullAt_.reset();
        slowAt_.reset();
    }

    bool Completed() {
        const bool done = clicked_ && rig_.messages.Texts().empty() && rig_.Button() == u"配置中..." && !pulled_ &&
                          rig_.bus.Present(main_);
        outcome_.configured = done;
        return done;
    }

    // Loaded into the form again, the logger's block shows every setting as
    // the form held it when it was configured.
    void CheckBlock() {
        std::vector<ShownSetting> held = ShownSettings(rig_);
        if (!LoadBlock(*rig_.dlg, rig_.bus.Block(main_))) {
            Fault("the configured block is refused");
            return;
        }
        Step();  // the unit views follow the loaded selections
        const std::vector<ShownSetting> kept = ShownSettings(rig_);
        // Loading shows a stored date format as "YYYY/MM/DD" with Chinese
        // reports and "DD/MM/YYYY" with English ones, never "MM/DD/YYYY".
        // A logger that reports in Celsius only is shown in Celsius, though
        // the alarm box enables the unit list for any logger.
        for (ShownSetting& setting : held) {
            if (setting.id == IDC_DATE_FORMAT) {
                const bool chinese = rig_.form().GetCurSel(IDC_REPORT_LANGUAGE) == 1;
                setting.selection = setting.selection != 0 && chinese ? 2 : 0;
            }
            if (setting.id == IDC_TEMP_UNIT && !tempUnitSelectable_) setting.selection = 0;
        }
        const double ch3Tolerance =
            Ch3ReadBackTolerance(g_ch3Type, rig_.form().GetCurSel(IDC_CH3_UNIT), g_ductArea);
        for (size_t i = 0; i < held.size(); ++i) {
            // A limit the form read from its edit is kept to the logger's
            // resolution, in the base unit.
            if ((held[i].id == IDC_CH3_LOW || held[i].id == IDC_CH3_HIGH) && WithinOf(held[i], kept[i], ch3Tolerance)) {
                continue;
            }
            if (!(held[i] == kept[i])) {
                Fault("control " + std::to_string(held[i].id) + " held \"" + ToUtf8(held[i].text) + "\" (" +
                      std::to_string(held[i].selection) + "), the logger keeps \"" + ToUtf8(kept[i].text) +
                      "\" (" + std::to_string(kept[i].selection) + ")");
            }
        }
    }

    static bool WithinOf(const ShownSetting& a, const ShownSetting& b, double tolerance) {
        double x = 0, y = 0;
        return ValidateDecimal(a.text, x, -1e9, 1e9) == VALID_OK && ValidateDecimal(b.text, y, -1e9, 1e9) == VALID_OK &&
               std::abs(x - y) <= tolerance;
    }

    // The tool read the configured logger back, and the simulated logger
    // keeps every record it answers: a read-back may fail under a fault, but
    // never finds a setting other than the one sent.
    void CheckReadBack() {
        if (readBacks_.outcomes.empty()) {
            Fault("the configured logger was not read back");
        } else if (readBacks_.outcomes.back() == ReadBackOutcome::Differs) {
            Fault("the read-back found settings other than those sent: \"" + ToUtf8(rig_.Text(IDC_READ_BACK)) + "\"");
        }
    }

    void UnplugAll() {
        for (int id : {main_, second_}) {
            if (id >= 0) rig_.bus.Unplug(id);
        }
        // The reader counts no logger once it searches again, which it does
        // only after the loop has taken the loss.
        if (!StepUntil([] { return LinkQuiet() && g_deviceCount.load() == 0; })) return;
        // Once an upgrade has restarted the logger the button keeps its text
        // until the next logger is read.
        const std::u16string button = rig_.Button();
        if (button == u"Input Device" || (button == u"正在更新固件" && g_upgradeState.load() == UPGRADE_RESTARTING)) {
            return;
        }
        Fault("no logger, yet the button shows \"" + ToUtf8(button) + "\"");
        if (g_cmdQueueLength != 0) Fault("records left in the queue");
        if (g_configPending) Fault("a configuration still pending");
    }

    // An image given up for the logger's silence is over: the logger,
    // still attached, is sent nothing more (and the button keeps its text).
    void CheckNothingSentAfterTheStall() {
        phase_ = "after the image was given up";
        if (pulled_ || !rig_.bus.Present(main_) || g_upgradeState.load() != UPGRADE_IDLE) return;
        const size_t received = rig_.bus.Received(main_).size();
        const std::u16string button = rig_.Button();
        StepUntil([] { return false; }, 3s, false);
        if (rig_.bus.Received(main_).size() != received) Fault("the logger was sent more after its image was given up");
        if (rig_.Button() != button) Fault("the button changed after the image was given up");
    }

    // Factory-fresh loggers may share a device ID: the one plugged in after
    // a logger whose upgrade did not take is upgraded all the same.
    void PlugAnotherOfTheSameId() {
        phase_ = "plugging another logger of the same device ID";
        SimLogger other = LoggerWith(0x5010, g_ch3Type);
        other.faults.usbFrameTiming = Chance(0.5);
        main_ = rig_.bus.Plug(std::move(other));
        pulled_ = false;
        restartLost_ = false;
        if (rig_.form().GetCheck(IDC_AUTO_SETUP) == 0) {
            if (!StepUntil([this] { return rig_.Button() == u"Configure"; })) return;
            Click(IDC_CONFIGURE);
        }
        Step();
        const auto configured = [this] { return LinkQuiet() && !AwaitingRestart() && rig_.Button() == u"配置中..."; };
        if (!StepUntil(configured)) return;
        if (UpgradeReports(rig_.bus.Received(main_)).empty()) Fault("the logger was configured without its upgrade");
        if (rig_.bus.Block(main_)[BLOCK_FW_VERSION_LOW.offset] != 0x16) Fault("the logger keeps its old firmware");
        UnplugAll();
    }

    void CheckMessages() {
        phase_ = "messages";
        for (const std::u16string& text : rig_.messages.Texts()) {
            if (!IsSystemMessage(text)) Fault("a message not the tool's own: \"" + ToUtf8(text) + "\"");
            // Held writes and a late answer are no fault of the image: a
            // logger that only holds them or answers late takes the image
            // whole, whatever the time it takes.
            if (text == u"升级失败:固件校验错误!" && !loggerFaulted_) Fault("a whole image was taken as wrong");
        }
    }

    std::mt19937 rng_;
    const bool slow_;
    EpisodeClock clock_;  // made before the rig, which reads it
    ReadBacks readBacks_;  // outlives the dialog that raises its events
    DialogRig rig_;
    EpisodeOutcome outcome_;
    std::string phase_;
    LoggerKind kind_ = LoggerKind::Current;
    int main_ = -1;
    int second_ = -1;
    bool clicked_ = false;
    bool pulled_ = false;
    bool restartLost_ = false;
    bool tempUnitSelectable_ = true;
    int ticks_ = 0;
    std::chrono::microseconds pace_{};
    std::optional<MonotonicTime> pullAt_;
    std::optional<MonotonicTime> slowAt_;  // held writes start then
    bool loggerFaulted_ = false;  // a fault of the logger itself was switched on (but a late answer)
    std::optional<SlowWrites> slowWrites_;
};

}  // namespace

EpisodeOutcome RunEpisode(uint32_t seed, bool slow) { return Episode(seed, slow).Run(); }
