#include "chaos/cli_episode.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "chaos/episode_clock.h"
#include "chaos/random_loggers.h"
#include "chaos/read_back_tolerance.h"
#include "checks/system_texts.h"
#include "cli/cli_app.h"
#include "cli/cli_status.h"
#include "dialog/configuration/device_values.h"
#include "dialog/control_ids.h"
#include "hid/forwarding_access.h"
#include "hid/permission_hint.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/field_validators.h"
#include "platform/named_mutex.h"
#include "platform/utf8.h"
#include "profile/profile_comparison.h"
#include "profile/profile_json.h"
#include "sim/sim_bus.h"
#include "sim/stand_in_images.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"
#include "support/upgrade_rig.h"
#include "upgrade/upgrade_state.h"

namespace {

using namespace std::chrono_literals;

// Past this span of the program's clock the tool is taken to hang: a load
// (10 s) and the longest configuration (an upgrade, a restart waited for a
// minute and the configuration after it: 180 s) for each logger of a run.
constexpr auto PROGRAM_TIME_LIMIT = 600s;
// A run that has not ended after this much wall time hangs for good: the
// episode is named and the process ends, since nothing can end the run.
constexpr auto WALL_LIMIT = 120s;

// The profile's settings, each with values the form takes and values it
// refuses (or that do not fit every logger).
struct SettingChoice {
    const char* name;
    std::vector<std::string> good;  // as JSON
    std::vector<std::string> bad;
};
const SettingChoice SETTINGS[] = {
    {"time_zone", {R"("UTC+08:00")", R"("UTC-05:00")", R"("UTC+05:30")"}, {R"("UTC+13:00")", "8"}},
    {"date_format", {R"("DD/MM/YYYY")", R"("MM/DD/YYYY")", R"("YYYY/MM/DD")"}, {R"("DD.MM.YYYY")"}},
    {"start_delay", {R"("0")", R"("30")", R"("1440")"}, {R"("1441")", R"("-1")", R"("abc")"}},
    {"logging_interval", {R"("1")", R"("300")", R"("86400")"}, {R"("0")", R"("86401")"}},
    {"record_led_duty", {R"("0")", R"("10")", R"("60")"}, {R"("61")"}},
    {"alarm_led_duty", {R"("5")", R"("60")"}, {R"("x")"}},
    {"report_language", {R"("English")", R"("Chinese")"}, {R"("French")"}},
    {"export_csv", {"true", "false"}, {R"("yes")"}},
    {"enable_alarm", {"true", "false"}, {}},
    {"temperature_unit", {R"("℃")", R"("℉")"}, {R"("K")"}},
    {"temperature_low_alert", {R"("-10.0")", R"("2.0")"}, {R"("-300.0")"}},
    {"temperature_high_alert", {R"("30.0")", R"("45.5")"}, {R"("1000.0")"}},
    {"humidity_low_alert", {R"("10.0")", R"("20.5")"}, {R"("-1.0")"}},
    {"humidity_high_alert", {R"("80.0")", R"("95.5")"}, {R"("100.1")"}},
    {"third_channel_unit", {R"("Lux")", R"("Fc")", "\"dB(A)\"", "\"dB(C)\"", R"("m/s")", R"("km/h")", R"("knot")"}, {}},
    {"third_channel_low_alert", {R"("10.0")", R"("35.5")"}, {R"("-5.0")"}},
    {"third_channel_high_alert", {R"("100.0")", R"("150.0")"}, {R"("99999999.0")"}},
    {"trademark", {R"("ACME")", R"("Kühl")"}, {R"("")"}},
    {"device_name", {R"("Cold Room 3")", R"("Batch")"}, {R"("ThisNameIsFarTooLongForIt")"}},
    {"user_information", {R"("Shipment 42")", R"("")"}, {}},
    {"website", {R"("example.org")"}, {R"("exämple.org")"}},
    {"pdf_password", {R"("")", R"("abc123")"}, {R"("abc-123")", R"("123456789")"}},
};

// What `apply` and `watch` print after a logger's ID and name, and the
// statuses each result goes with.
const std::map<std::string, std::set<int>> RESULTS = {
    {"written and verified", {CLI_OK}},
    {"written", {CLI_OK}},
    {"written, not verified: the logger could not be read back", {CLI_NOT_VERIFIED}},
    {"written, not verified: stopped before it was read back", {CLI_NOT_VERIFIED}},
    {"written, but it reads back otherwise", {CLI_VERIFY_FAILED}},
    {"not written: the profile does not fit this logger", {CLI_INVALID}},
    {"not written: a field was refused", {CLI_INVALID}},
    {"not written: no logger answers there", {CLI_NO_LOGGER}},
    {"not written: the logger is in use by another program", {CLI_NO_LOGGER}},
    {"not written: this user may not open the logger", {CLI_NO_LOGGER}},
    {"failed: the logger refused the firmware upgrade", {CLI_LOGGER_FAILED}},
    {"failed: the firmware image's checksum was wrong", {CLI_LOGGER_FAILED}},
    {"failed: the logger did not finish", {CLI_LOGGER_FAILED}},
    {"failed: the logger went away", {CLI_LOGGER_FAILED}},
    {"failed: the logger went away before its settings could be read back", {CLI_LOGGER_FAILED}},
    {"failed: the logger did not take the configuration", {CLI_LOGGER_FAILED}},
    {"failed: upgrade interrupted", {CLI_LOGGER_FAILED}},
    {"failed: upgrade interrupted: the logger went away while its image was sent", {CLI_LOGGER_FAILED}},
    {"failed: its firmware upgrade did not take", {CLI_LOGGER_FAILED}},
    {"not written: stopped before it was written", {CLI_STOPPED}},
    {"not written: stopped before it was read", {CLI_STOPPED}},
};

// A logger upgraded whose settings then could not be written, or were
// not because a stop came first.
const std::regex REPLACED_NOT_WRITTEN("failed: the firmware was replaced \\(V5\\.0[0-9A-F]{2} to (V5\\.0[0-9A-F]{2}|a newer one)\\), "
                                      "but the settings were not written");
const std::regex REPLACED_THEN_STOPPED("stopped: the firmware was replaced \\(V5\\.0[0-9A-F]{2} to (V5\\.0[0-9A-F]{2}|a newer one)\\), "
                                       "but the settings were not written");

// What a stop must never be told as: the logger's own failure.
const std::set<std::string> BLAMES_THE_LOGGER = {
    "failed: the logger did not take the configuration",
    "failed: the logger went away",
    "failed: the logger did not finish",
    "failed: the logger went away before its settings could be read back",
};

// The codes of reports that are no part of a configuration: the block's
// read, the image's blocks and the restart.
bool OfAConfiguration(uint8_t code) {
    return code != CMD_READ_PARAMETERS && code != CMD_FIRMWARE && code != CMD_FIRMWARE_CLOSE;
}

// A logger this tool does not take, named with why; and one whose new
// firmware's form refused a field of the profile.
const std::regex REFUSED_NOT_WRITTEN("not written: refused: .+");
const std::regex UPGRADED_NOT_WRITTEN("upgraded; not written: [a-z_ ]+");

// The lines the tool says of its own on standard error (after its name).
const std::regex CLI_LINES(
    "/dev/hidraw-sim[0-9]+: the logger is refused: .+|"
    "/dev/hidraw-sim[0-9]+: no logger answers there|"
    "/dev/hidraw-sim[0-9]+: the logger is in use by another program|"
    "no logger is attached|"
    "[0-9]+ loggers are attached: choose one with --device PATH\\|DEVICE-ID, or take them all with --all|"
    "waiting for loggers; Ctrl-C ends|"
    "stopping: .+|"
    "/dev/hidraw-sim[0-9]+: the logger's firmware upgrade is finished first, with its restart and settings|"
    "/dev/hidraw-sim[0-9]+: upgrade interrupted: the logger accepted no block of its image for 30 s|"
    "the logger restarted but still reports V5\\.0[0-9A-F]{2}: its upgrade did not take");

// The bus as apply sees it, counting the reports of a configuration written
// to it: a count a wait's condition may read, where the bus's own log takes
// a lock the bus holds while it notifies.
class RecordCounter : public ForwardingAccess {
public:
    using ForwardingAccess::ForwardingAccess;
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override {
        Count(report);
        return ForwardingAccess::WriteReport(handle, report);
    }
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override {
        Count(report);
        return ForwardingAccess::WriteReportNoWait(handle, report);
    }
    int RecordsWritten() const { return records_.load(); }

private:
    void Count(const uint8_t* report) {
        if (OfAConfiguration(report[REPORT_CODE])) ++records_;
    }
    std::atomic<int> records_{0};
};

// Ends the process when a run outlives the wall limit, naming the episode.
class Watchdog {
public:
    Watchdog(uint32_t seed, bool slow)
        : thread_([this, seed, slow] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, WALL_LIMIT, [this] { return done_; })) {
                  std::cerr << "CLI chaos episode " << seed << " hangs: CHAOS_CLI=1 CHAOS_EPISODE=" << seed
                            << (slow ? " CHAOS_SLOW=1" : "") << " reproduces it\n";
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

class CliEpisode {
public:
    CliEpisode(uint32_t seed, bool slow) : seed_(seed), rng_(seed), slow_(slow) {
        SetNamedMutexScope("chaos-cli-" + std::to_string(getpid()));
        InstallStandInImages();
        char folder[] = "/tmp/chaos-cli-XXXXXX";
        folder_ = mkdtemp(folder) ? folder : "/tmp";
    }
    ~CliEpisode() {
        std::remove(profilePath_.c_str());
        rmdir(folder_.c_str());
        SetNamedMutexScope("");
    }

    CliEpisodeOutcome Run() {
        watch_ = Chance(0.3);
        noVerify_ = !watch_ && Chance(0.15);
        WriteProfile();
        PlanTheBus();
        Trace(std::string(watch_ ? "watch" : "apply") + (noVerify_ ? " --no-verify" : "") + " " + profileText_);

        std::thread driver = StartWaitingThread([this] { Drive(); });
        std::thread stopper = StartWaitingThread([this] { StopWhenDue(); });
        std::thread puller = StartWaitingThread([this] { PullWhileOneRestarts(); });
        {
            const Watchdog watchdog(seed_, slow_);
            std::vector<std::string> args = {"datalogger-cli"};
            if (noVerify_) args.push_back("--no-verify");
            args.push_back(watch_ ? "watch" : "apply");
            args.push_back(profilePath_);
            std::vector<const char*> argv;
            for (const std::string& a : args) argv.push_back(a.c_str());
            CliContext context{access_, out_, err_};
            context.stop = &stop_;
            outcome_.status = RunCli(static_cast<int>(argv.size()), argv.data(), context);
        }
        cancelled_ = true;
        NotifyWaiters();
        driver.join();
        stopper.join();
        puller.join();
        Trace("status " + std::to_string(outcome_.status) + ", out:\n" + out_.str() + "err:\n" + err_.str());

        if (clock_.Elapsed() > PROGRAM_TIME_LIMIT) {
            Fault("the run took " + std::to_string(clock_.Elapsed().count() / 1000000) + " s of the program's clock");
        }
        CheckStatusAndLines();
        CheckStandardError();
        CheckNoHalfImage();
        CheckConfigurationsClosed();
        CheckUpgradesFinished();
        return outcome_;
    }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    void Trace(const std::string& what) {
        if (std::getenv("CHAOS_TRACE")) std::cout << "at " << clock_.Elapsed().count() << " us: " << what << "\n";
    }
    void Fault(const std::string& what) {
        outcome_.faults.push_back((watch_ ? "watch: " : "apply: ") + what + " [status " +
                                  std::to_string(outcome_.status) + ", profile " + profileText_ + ", out \"" +
                                  out_.str() + "\", err \"" + err_.str() + "\"]");
    }

    // A profile of a few settings, now and then one the form refuses, a
    // name the format does not have, or no JSON at all.
    void WriteProfile() {
        profilePath_ = folder_ + "/p.json";
        if (Chance(0.03)) {
            profileText_ = R"({"format": "datalogger-config profile", "version": )";
        } else {
            std::vector<size_t> picks(std::size(SETTINGS));
            for (size_t i = 0; i < picks.size(); ++i) picks[i] = i;
            std::shuffle(picks.begin(), picks.end(), rng_);
            // The third channel's unit and limits fit only some loggers: fewer of them.
            std::erase_if(picks, [this](size_t i) {
                return std::string_view(SETTINGS[i].name).starts_with("third_channel") && Chance(0.6);
            });
            picks.resize(static_cast<size_t>(Uniform(1, 5)));
            std::sort(picks.begin(), picks.end());
            std::string settings;
            for (size_t i : picks) {
                const SettingChoice& c = SETTINGS[i];
                const bool bad = !c.bad.empty() && Chance(0.05);
                const std::vector<std::string>& values = bad ? c.bad : c.good;
                settings += std::string(settings.empty() ? "" : ", ") + "\"" + c.name + "\": " +
                            values[static_cast<size_t>(Uniform(0, static_cast<int>(values.size()) - 1))];
            }
            if (Chance(0.02)) settings += ", \"colour\": \"blue\"";
            profileText_ = R"({"format": "datalogger-config profile", "version": 1, "settings": {)" + settings + "}}";
        }
        std::ofstream(profilePath_) << profileText_;
        // A value of the wrong type is refused with the profile, before any logger is looked for.
        ParsedProfile parsed = ParseProfile(profileText_, profilePath_);
        malformed_ = !parsed.ok();
        profile_ = std::move(parsed.profile);
    }

    struct Plugged {
        int id = -1;  // on the bus, once plugged
        SimLogger logger;
        LoggerKind kind = LoggerKind::Current;
        std::string deviceId;
        bool troubled = false;  // given a fault, or pulled: its image may end half-way
    };

    Plugged MakeLogger(int number) {
        Plugged p;
        SimLogger drawn = RandomLogger(rng_, p.kind);
        // Each logger its own ID, by which the tool's lines name it.
        std::vector<uint8_t> block = drawn.Block();
        p.deviceId = "CHAOS-" + std::to_string(number);
        std::fill_n(block.begin() + BLOCK_DEVICE_ID.offset, BLOCK_DEVICE_ID.width, 0);
        std::copy(p.deviceId.begin(), p.deviceId.end(), block.begin() + BLOCK_DEVICE_ID.offset);
        p.logger = SimLogger(block);
        p.logger.faults = drawn.faults;
        p.logger.restartDelay = drawn.restartDelay;
        if (Chance(0.3)) {
            // A late answer troubles nothing: the logger is written all the same.
            p.troubled = RandomFault(rng_, p.logger, p.kind, true, slow_, slowWrites_) != LATE_ANSWER_FAULT;
        }
        // A logger this user may not open, said with its fix.
        if (Chance(0.02)) {
            p.logger.faults.openable = false;
            p.logger.faults.permitted = false;
        }
        return p;
    }

    struct Action {
        std::chrono::microseconds at;  // on the program's clock, from the start
        std::function<void()> act;
    };

    // `apply` finds its loggers plugged (none, one, now and then two);
    // `watch` is plugged one to three loggers while it waits, and told to
    // stop at the end. Meanwhile a logger may get a fault, be pulled, and be
    // plugged again.
    void PlanTheBus() {
        const int count = watch_ ? Uniform(1, 3) : Chance(0.03) ? 0 : Chance(0.05) ? 2 : 1;
        std::chrono::microseconds at{0};
        for (int n = 1; n <= count; ++n) {
            loggers_.push_back(MakeLogger(n));
            const size_t index = loggers_.size() - 1;
            if (watch_) {
                at += std::chrono::milliseconds(Uniform(0, 3000));
                actions_.push_back({at, [this, index] { Plug(index); }});
            } else {
                Plug(index);
            }
            if (Chance(0.4)) {
                loggers_[index].troubled = true;
                const auto when = at + std::chrono::milliseconds(Uniform(0, 600));
                actions_.push_back({when, [this, index] {
                    Trace("fault on " + loggers_[index].deviceId);
                    std::optional<SlowWrites> slow;
                    bus_.Modify(loggers_[index].id, [&](SimLogger& l) {
                        RandomFault(rng_, l, loggers_[index].kind, false, slow_, slow);
                    });
                    if (slow) bus_.SlowWrites(loggers_[index].id, slow->count, slow->duration);
                }});
            }
            if (Chance(0.12)) {
                loggers_[index].troubled = true;
                // After `apply` has looked for its logger, which it does at once.
                const auto pull = at + std::chrono::milliseconds(Uniform(1, 2000));
                actions_.push_back({pull, [this, index] {
                    Trace("pulls " + loggers_[index].deviceId);
                    bus_.Unplug(loggers_[index].id);
                }});
                if (Chance(0.5)) {
                    actions_.push_back({pull + std::chrono::milliseconds(Uniform(10, 500)), [this, index] {
                        Trace("plugs " + loggers_[index].deviceId + " again");
                        bus_.Replug(loggers_[index].id);
                    }});
                }
            }
        }
        if (watch_ && count >= 2 && Chance(0.3)) {
            // The first logger, written, is pulled while the last one
            // restarts after its upgrade: the kernel gives the restarted one
            // the lowest free node, the pulled one's, which it had when the
            // upgrade began.
            Plugged& last = loggers_.back();
            if (last.kind != LoggerKind::OldFirmware) {
                SimLogger old = LoggerWith(0x5010, static_cast<uint8_t>(Uniform(0, 2)));
                std::vector<uint8_t> block = old.Block();
                std::fill_n(block.begin() + BLOCK_DEVICE_ID.offset, BLOCK_DEVICE_ID.width, 0);
                std::copy(last.deviceId.begin(), last.deviceId.end(), block.begin() + BLOCK_DEVICE_ID.offset);
                SimLogger logger(block);
                logger.faults = last.logger.faults;
                last.logger = std::move(logger);
                last.kind = LoggerKind::OldFirmware;
            }
            // Back after the pull, on the program's clock.
            last.logger.restartDelay = std::chrono::milliseconds(Uniform(20, 300));
            pullWhenRestarting_ = 0;
            loggers_.front().troubled = true;
        }
        if (watch_) {
            actions_.push_back({at + std::chrono::milliseconds(Uniform(2000, 8000)), [this] {
                Trace("stops the watch");
                stop_.Request("the episode");
                NotifyWaiters();
            }});
        } else if (Chance(0.2)) {
            // A stop action at any moment, when the image has gone this
            // far, or in the middle of a configuration; now and then a
            // second one. It comes as to a worker of --all under a
            // terminal's Ctrl-C: its own signal, and its parent's count
            // forwarded, in either order.
            stopped_ = true;
            secondAction_ = Chance(0.3);
            forwarded_ = Chance(0.6);
            switch (Uniform(0, 2)) {
            case 0: stopAtImageByte_ = static_cast<uint32_t>(Uniform(1, 58000)); break;
            case 1:
                // Within a configuration a second action is a second request
                // only by the parent's count (no second passes meanwhile):
                // both more often, as this is where a stop would do most harm.
                stopAtRecord_ = Uniform(1, 30);
                secondAtRecord_ = stopAtRecord_ + Uniform(0, 25);
                secondAction_ = Chance(0.7);
                forwarded_ = Chance(0.8);
                break;
            default: {
                const auto when = std::chrono::milliseconds(Uniform(0, 6000));
                actions_.push_back({when, [this] { StopAction(1); }});
                if (secondAction_) {
                    actions_.push_back({when + std::chrono::milliseconds(Uniform(1001, 3000)), [this] { StopAction(2); }});
                }
            }
            }
        }
        std::stable_sort(actions_.begin(), actions_.end(), [](const Action& a, const Action& b) { return a.at < b.at; });
    }

    void Plug(size_t index) {
        Plugged& p = loggers_[index];
        Trace("plugs " + p.deviceId);
        p.id = bus_.Plug(p.logger);
        if (slowWrites_) bus_.SlowWrites(p.id, slowWrites_->count, slowWrites_->duration);
        slowWrites_.reset();
        if (index + 1 == loggers_.size()) lastPlugged_ = p.id;
    }

    // The `action`th stop action of the user's, as a worker of --all has
    // it: its own signal and, when it runs under a parent, the parent's
    // count of actions forwarded to it.
    void StopAction(int action) {
        Trace("stop action " + std::to_string(action));
        const bool ownFirst = Chance(0.5);
        if (ownFirst) stop_.Request("SIGINT");
        if (forwarded_) stop_.Forwarded(action, "SIGTERM");
        if (!ownFirst) stop_.Request("SIGINT");
    }

    // The stop actions drawn for a moment in the image or in the
    // configuration, once apply comes to it. The image and the records move
    // on with each answer, which wakes the waits; the short period only
    // bounds the wait for a change.
    void StopWhenDue() {
        if (stopAtImageByte_ == 0 && stopAtRecord_ == 0) return;
        const auto due = [this](int action) {
            if (stopAtImageByte_ > 0) return g_imageSent.load() >= stopAtImageByte_ + (action == 2 ? 4000u : 0u);
            return access_.RecordsWritten() >= (action == 2 ? secondAtRecord_ : stopAtRecord_);
        };
        const MonotonicTime end = Now() + std::chrono::seconds(20);
        for (int action = 1; action <= (secondAction_ ? 2 : 1); ++action) {
            while (!due(action)) {
                if (cancelled_.load() || Now() >= end) return;
                WaitUntil([&] { return cancelled_.load() || due(action); }, Now() + std::chrono::milliseconds(5));
            }
            StopAction(action);
        }
    }

    // Pulls the logger drawn once a logger restarts after its upgrade.
    void PullWhileOneRestarts() {
        if (!pullWhenRestarting_) return;
        // The last logger's id is told once it is plugged, after the others.
        // The waits' predicates take no lock of the bus, which notifies them
        // under its own.
        const auto restarting = [this] {
            return cancelled_.load() || (lastPlugged_.load() >= 0 && g_upgradeState.load() == UPGRADE_RESTARTING);
        };
        for (;;) {
            if (!WaitUntil(restarting, Now() + PROGRAM_TIME_LIMIT) || cancelled_.load()) return;
            if (!bus_.Present(lastPlugged_.load())) break;
            // Another logger restarts, or the last one's restart is on its way.
            WaitFor([] { return false; }, 1ms);
        }
        const Plugged& p = loggers_[*pullWhenRestarting_];
        Trace("pulls " + p.deviceId + " while another restarts");
        bus_.Unplug(p.id);
    }

    // A logger nothing troubled that began its image took all of it and
    // restarted, and got its settings after the restart, unless a second
    // stop request ended the run first: wherever it came back.
    void CheckUpgradesFinished() {
        for (const Plugged& p : loggers_) {
            if (p.id < 0 || p.troubled) continue;
            bool imageBegun = false, restarted = false, configuredAfter = false;
            for (const Report& r : bus_.Received(p.id)) {
                imageBegun = imageBegun || r[REPORT_CODE] == CMD_FIRMWARE;
                if (r[REPORT_CODE] == CMD_FIRMWARE_CLOSE) {
                    restarted = true;
                    configuredAfter = false;
                }
                configuredAfter = configuredAfter || (restarted && r[REPORT_CODE] == CMD_CONFIG_CLOSE);
            }
            if (imageBegun && !restarted) Fault(p.deviceId + " was left with part of its image");
            if (restarted && !configuredAfter && stop_.Count() < 2) {
                Fault(p.deviceId + " was not configured after its upgrade's restart");
            }
        }
    }

    // On a thread of its own that takes part in the clock: each action at its time.
    void Drive() {
        const MonotonicTime start = Now();
        for (const Action& action : actions_) {
            if (WaitUntil([this] { return cancelled_.load(); }, start + action.at)) return;
            action.act();
        }
    }

    // A stop request never leaves a logger with part of its image: one that
    // nothing else troubled got the whole of it and its restart.
    void CheckNoHalfImage() {
        if (!stopped_) return;
        for (const Plugged& p : loggers_) {
            if (p.id < 0 || p.troubled) continue;
            bool imageBegun = false, restarted = false;
            for (const Report& r : bus_.Received(p.id)) {
                imageBegun = imageBegun || r[REPORT_CODE] == CMD_FIRMWARE;
                restarted = restarted || r[REPORT_CODE] == CMD_FIRMWARE_CLOSE;
            }
            if (imageBegun && !restarted) Fault(p.deviceId + " was left with part of its image after a stop request");
        }
    }

    // A configuration begun is closed: nothing but the logger's loss, or a
    // fault that ends the exchange, leaves one between its first record
    // and its closing command, whatever stop was asked meanwhile.
    void CheckConfigurationsClosed() {
        for (const Plugged& p : loggers_) {
            if (p.id < 0 || p.troubled) continue;
            bool open = false;
            for (const Report& r : bus_.Received(p.id)) {
                if (r[REPORT_CODE] == CMD_CONFIG_CLOSE) {
                    open = false;
                } else if (OfAConfiguration(r[REPORT_CODE])) {
                    open = true;
                }
            }
            if (open) Fault(p.deviceId + " was left with a configuration begun but not closed");
        }
    }

    // The status is one of the table's for the subcommand, and agrees with
    // the lines printed; a logger said written holds what the profile asked.
    void CheckStatusAndLines() {
        const std::set<int> allowed = watch_ ? std::set<int>{CLI_OK, CLI_INVALID, CLI_NO_LOGGER, CLI_LOGGER_FAILED,
                                                             CLI_VERIFY_FAILED, CLI_NOT_VERIFIED}
                                             : std::set<int>{CLI_OK, CLI_USAGE, CLI_INVALID, CLI_NO_LOGGER,
                                                             CLI_LOGGER_FAILED, CLI_VERIFY_FAILED, CLI_NOT_VERIFIED,
                                                             CLI_STOPPED};
        if (!allowed.contains(outcome_.status)) Fault("a status not of the table");
        // The simulated logger keeps every record it answers.
        if (outcome_.status == CLI_VERIFY_FAILED) Fault("the read-back found settings other than those sent");
        if (malformed_ && outcome_.status != CLI_INVALID) Fault("a malformed profile was not refused");

        std::vector<std::string> lines;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (!watch_ && !malformed_) {
            const size_t attached = loggers_.size();
            const int expected = attached == 0 ? CLI_NO_LOGGER : attached > 1 ? CLI_USAGE : -1;
            if (expected >= 0 && outcome_.status != expected) Fault("the status does not say how many loggers are attached");
            if (expected < 0 && lines.size() != 1) Fault("not one line for the one logger");
        }
        // Watch's status is the gravest of its loggers'; a logger not
        // written for want of one is either of two.
        std::set<CliStatus> gravest = {CLI_OK};
        for (const std::string& line : lines) {
            // path, device ID, name, result
            std::vector<size_t> tabs;
            for (size_t at = line.find('\t'); at != std::string::npos && tabs.size() < 3; at = line.find('\t', at + 1)) {
                tabs.push_back(at);
            }
            const bool whole = tabs.size() == 3;
            const std::string said = whole ? line.substr(tabs[2] + 1) : std::string();
            const auto known = RESULTS.find(said);
            static const std::set<int> FAILED = {CLI_LOGGER_FAILED}, INVALID = {CLI_INVALID}, STOPPED = {CLI_STOPPED};
            const std::set<int>* statuses =
                known != RESULTS.end()                                                                ? &known->second
                : std::regex_match(said, REPLACED_NOT_WRITTEN) || std::regex_match(said, REFUSED_NOT_WRITTEN) ? &FAILED
                : std::regex_match(said, UPGRADED_NOT_WRITTEN)                                        ? &INVALID
                : std::regex_match(said, REPLACED_THEN_STOPPED)                                       ? &STOPPED
                                                                                                      : nullptr;
            if (!whole || !statuses) {
                Fault("a line not of the tool's: \"" + line + "\"");
                continue;
            }
            if (!watch_ && !statuses->contains(outcome_.status)) Fault("\"" + line + "\" with this status");
            if (stopped_ && BLAMES_THE_LOGGER.contains(said) && !Troubled(line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1))) {
                Fault("\"" + line + "\" blames the logger for a stop");
            }
            // Stopped before it was written: how watch ends, not its status.
            if (*statuses == std::set<int>{CLI_STOPPED}) continue;
            std::set<CliStatus> next;
            for (CliStatus so_far : gravest) {
                for (int status : *statuses) next.insert(Gravest(so_far, static_cast<CliStatus>(status)));
            }
            gravest = next;
            if (*statuses == std::set<int>{CLI_OK}) CheckWritten(line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1));
        }
        if (watch_ && !malformed_ && !gravest.contains(static_cast<CliStatus>(outcome_.status))) {
            Fault("watch's status is not the gravest of its loggers'");
        }
    }

    // Whether the logger of this device ID was given a fault or pulled; one
    // never read (no ID on its line) counts as troubled.
    bool Troubled(const std::string& deviceId) const {
        const auto it = std::find_if(loggers_.begin(), loggers_.end(),
                                     [&](const Plugged& p) { return p.deviceId == deviceId; });
        return it == loggers_.end() || it->troubled;
    }

    // The logger's block, loaded into a form, shows what the profile asked.
    void CheckWritten(const std::string& deviceId) {
        const auto it = std::find_if(loggers_.begin(), loggers_.end(),
                                     [&](const Plugged& p) { return p.deviceId == deviceId; });
        if (it == loggers_.end()) {
            Fault("a logger said written that is not on the bus: \"" + deviceId + "\"");
            return;
        }
        const std::vector<uint8_t> block = bus_.Block(it->id);
        DialogRig rig;
        rig.Tick();  // the first tick
        if (!LoadBlock(*rig.dlg, block)) {
            Fault("the written block of " + deviceId + " is refused");
            return;
        }
        rig.Tick();  // the views follow the loaded selections (the temperatures their unit)
        ++outcome_.written;
        const bool selectable = (ReadBlockNumber(block, BLOCK_SETTINGS_WORD) & SET_TEMP_UNIT_SELECTABLE) != 0;
        const bool chinese = rig.form().GetCurSel(IDC_REPORT_LANGUAGE) == 1;
        const ProfileSetting* unit = profile_.Find("temperature_unit");
        const bool fahrenheitShown = rig.form().GetCurSel(IDC_TEMP_UNIT) == 1;
        const bool fahrenheitRefused = !selectable && unit && unit->value == SettingValue(std::u16string(u"℉"));
        for (const SettingDifference& d : CompareProfileWithForm(profile_, rig.form())) {
            const std::string name(d.info->name);
            // A stored date format shows as "YYYY/MM/DD" with Chinese
            // reports and "DD/MM/YYYY" with English ones.
            if (name == "date_format" && d.profile != SettingValue(std::u16string(u"DD/MM/YYYY")) &&
                d.shown == SettingValue(std::u16string(chinese ? u"YYYY/MM/DD" : u"DD/MM/YYYY"))) {
                continue;
            }
            // A logger that reports in Celsius only is shown in Celsius.
            if (fahrenheitRefused && (name == "temperature_unit" || name.starts_with("temperature_"))) continue;
            // A limit is kept to the logger's resolution.
            if (name.starts_with("temperature_") && name.ends_with("_alert") && fahrenheitShown &&
                Within(d, FAHRENHEIT_READ_BACK_TOLERANCE)) {
                continue;
            }
            if (name.starts_with("third_channel_") && name.ends_with("_alert") &&
                Within(d, Ch3ReadBackTolerance(g_ch3Type, rig.form().GetCurSel(IDC_CH3_UNIT), g_ductArea))) {
                continue;
            }
            Fault(deviceId + " said written, yet its " + name + " reads " + JsonText(d.shown) + ", the profile asked " +
                  JsonText(d.profile));
        }
    }

    static bool Within(const SettingDifference& d, double tolerance) {
        const auto* shown = std::get_if<std::u16string>(&d.shown);
        const auto* asked = std::get_if<std::u16string>(&d.profile);
        double x = 0, y = 0;
        return shown && asked && ValidateDecimal(*shown, x, -1e9, 1e9) == VALID_OK &&
               ValidateDecimal(*asked, y, -1e9, 1e9) == VALID_OK && std::abs(x - y) <= tolerance;
    }

    // Standard error holds the tool's own lines and the system's texts
    // (each message box one entry, whose further lines follow it).
    // An upgrade's progress off a terminal, naming its logger.
    static bool IsProgressLine(const std::string& line) {
        static const std::regex PROGRESS("/dev/[^ ]+: upgrading the firmware: (0|[1-9]0|100)%");
        return std::regex_match(line, PROGRESS);
    }

    void CheckStandardError() {
        std::vector<std::string> entries;
        std::istringstream in(err_.str());
        for (std::string line; std::getline(in, line);) {
            const bool starts = line.starts_with("datalogger-cli: ") || IsProgressLine(line) ||
                                line.starts_with(profilePath_);
            if (starts || entries.empty()) {
                entries.push_back(line);
            } else {
                entries.back() += "\n" + line;
            }
        }
        for (const std::string& entry : entries) {
            if (!Said(entry)) Fault("standard error holds a text not the tool's: \"" + entry + "\"");
        }
    }

    bool Said(const std::string& entry) {
        if (IsProgressLine(entry)) return true;
        // What the tool says of the profile names its file.
        if (entry.starts_with(profilePath_) || entry.starts_with("datalogger-cli: " + profilePath_)) return true;
        if (!entry.starts_with("datalogger-cli: ")) return false;
        std::string text = entry.substr(std::string("datalogger-cli: ").size());
        if (std::regex_match(text, CLI_LINES)) return true;
        for (const Plugged& p : loggers_) {
            if (p.id >= 0 && text == ToUtf8(NotPermittedMessage(bus_.Path(p.id)))) return true;
        }
        // A validation message names the profile's setting it is about.
        for (const ProfileSettingInfo& info : ProfileSettings()) {
            const std::string prefix = std::string(info.name) + ": ";
            if (text.starts_with(prefix)) {
                text.erase(0, prefix.size());
                break;
            }
        }
        // A Chinese message comes in English first, the box's text whole after
        // it in parentheses.
        if (text.ends_with(")")) {
            for (size_t at = text.find(" ("); at != std::string::npos && at > 0; at = text.find(" (", at + 1)) {
                const std::string original = text.substr(at + 2, text.size() - at - 3);
                if (IsSystemMessage(FromUtf8(original))) return true;
            }
        }
        std::string boxText;  // the box's line breaks as the tool writes them
        for (char c : text) boxText += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return IsSystemMessage(FromUtf8(boxText));
    }

    const uint32_t seed_;
    std::mt19937 rng_;
    const bool slow_;
    EpisodeClock clock_;  // made before the bus, which reads it
    SimBus bus_;
    RecordCounter access_{bus_};  // what apply runs over
    std::string folder_;
    std::string profilePath_;
    std::string profileText_;
    Profile profile_;
    bool malformed_ = false;
    bool watch_ = false;
    bool noVerify_ = false;
    std::vector<Plugged> loggers_;
    std::vector<Action> actions_;
    std::optional<SlowWrites> slowWrites_;
    StopRequests stop_;
    bool stopped_ = false;  // apply is asked to stop
    bool secondAction_ = false;  // a second stop action follows the first
    bool forwarded_ = false;     // apply runs as a worker: its parent's count comes too
    uint32_t stopAtImageByte_ = 0;  // not 0: asked once the image has gone this far
    int stopAtRecord_ = 0;          // not 0: asked once the first logger has had this many records
    int secondAtRecord_ = 0;        // and the second action at this many
    std::optional<size_t> pullWhenRestarting_;  // the logger pulled once the last one restarts
    std::atomic<int> lastPlugged_{-1};  // the bus's id of the last logger, once plugged
    std::atomic<bool> cancelled_{false};
    std::ostringstream out_, err_;
    CliEpisodeOutcome outcome_;
};

}  // namespace

CliEpisodeOutcome RunCliEpisode(uint32_t seed, bool slow) { return CliEpisode(seed, slow).Run(); }
