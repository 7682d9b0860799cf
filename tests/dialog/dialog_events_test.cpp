/*
 * Tests the DialogEvents a front end receives. A RecordedEvents sink logs each event with the text
 * shown for it, under a mutex because the reader thread raises events too. Each case plugs a
 * simulated logger, runs its steps on the rig and compares the whole ordered log. Upgrade cases go
 * through restarting, lost and a second loaded before the outcome. Further tests check the
 * progress calls, the logger each load carries, and that EventSinkSlot::Set does not return while
 * a call through the old sink is still under way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>
#include <mutex>

#include "dialog/dialog_events.h"
#include "dialog/event_sink_slot.h"
#include "params/third_channel.h"
#include "support/upgrade_rig.h"
#include "support/wait_driven_clock.h"
#include "upgrade/stored_image.h"

namespace {

// Maps each outcome to the label used in the expected logs; "?" comes back only for a value
// outside the listed enumerators.
std::string Name(ConfigurationOutcome o) {
    switch (o) {
    case ConfigurationOutcome::Written: return "written";
    case ConfigurationOutcome::EndFailed: return "end failed";
    case ConfigurationOutcome::SendFailed: return "send failed";
    case ConfigurationOutcome::CommandError: return "command error";
    case ConfigurationOutcome::BadQueueEntry: return "bad queue entry";
    case ConfigurationOutcome::Interrupted: return "configuration interrupted";
    case ConfigurationOutcome::FormInvalid: return "form invalid";
    case ConfigurationOutcome::FormInvalidAfterUpgrade: return "form invalid after the upgrade";
    case ConfigurationOutcome::NotQueued: return "not queued";
    }
    return "?";
}

// Labels for the upgrade outcomes, kept distinct from the configuration labels so an expected log
// shows which kind of outcome was raised.
std::string Name(UpgradeOutcome o) {
    switch (o) {
    case UpgradeOutcome::Restarting: return "restarting";
    case UpgradeOutcome::Refused: return "image refused";
    case UpgradeOutcome::ChecksumWrong: return "checksum wrong";
    case UpgradeOutcome::Interrupted: return "upgrade interrupted";
    case UpgradeOutcome::Stalled: return "image stalled";
    case UpgradeOutcome::MoreThanOneLogger: return "more than one logger";
    case UpgradeOutcome::ImageMismatch: return "image mismatch";
    case UpgradeOutcome::ImageUnusable: return "image unusable";
    case UpgradeOutcome::RestartUnreadable: return "restart unreadable";
    case UpgradeOutcome::NotBack: return "not back";
    case UpgradeOutcome::DidNotTake: return "upgrade did not take";
    }
    return "?";
}

// Every event but the progress, in order, with the text shown for it.
class RecordedEvents : public DialogEvents {
public:
    // The logger is also kept whole, apart from the ordered log, for the test that checks what
    // each load carried.
    void DeviceLoaded(const LoadedLogger& logger) override {
        Add("loaded");
        std::lock_guard lock(mutex_);
        loaded.push_back(logger);
    }
    void DeviceRefused(const LoggerRefusal&) override { Add("refused"); }
    void DeviceLost() override { Add("lost"); }
    void ConfigurationFinished(ConfigurationOutcome o, std::u16string_view shown) override {
        Add(Name(o), shown);
    }
    // Progress is counted apart from Events(), so the upgrade's many progress calls stay out of
    // the ordered log; only the latest pair is kept.
    void UpgradeProgress(uint32_t sent, uint32_t size) override {
        std::lock_guard lock(mutex_);
        ++progress;
        lastProgress = {sent, size};
    }
    void UpgradeFinished(UpgradeOutcome o, std::u16string_view shown) override { Add(Name(o), shown); }

    // Returns a copy taken under the lock, so a test can compare it while the reader thread keeps
    // adding.
    std::vector<std::pair<std::string, std::u16string>> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Exposed so a test can read loaded under the same lock the callbacks take.
    std::mutex& Mutex() { return mutex_; }
    std::pair<int, std::pair<uint32_t, uint32_t>> Progress() {
        std::lock_guard lock(mutex_);
        return {progress, lastProgress};
    }

private:
    void Add(std::string what, std::u16string_view shown = {}) {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::move(what), shown);
    }
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::u16string>> events_;
    int progress = 0;
    std::pair<uint32_t, uint32_t> lastProgress;

public:
    // Public and not guarded by its own accessor; read it only while holding Mutex().
    std::vector<LoadedLogger> loaded;
};

using Events = std::vector<std::pair<std::string, std::u16string>>;

struct EventCase {
    const char* what;
    SimLogger logger;
    // Runs after the plug, with the rig and the logger's bus id.
    std::function<void(DialogRig&, int id)> steps;
    // The whole ordered log, as pairs of event name and text shown; the text is empty where the
    // event carries none.
    Events expected;
};

// Only one tick after the click; cases that need more wait with TickUntil.
void Configure(DialogRig& rig) {
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
}

// The outcomes a front end decides from come at the places of the boxes,
// with the box's text, and in the order the user sees them.
TEST(DialogEvents, EachOutcomeIsRaisedWithTheTextShown) {
    SimLogger refusingEnd;
    refusingEnd.faults.endStatus = 1;
    std::vector<uint8_t> otherFamily = SimLogger::DefaultBlock();
    // The default block with its firmware-version high byte replaced, so the load is refused.
    otherFamily[BLOCK_FW_VERSION_HIGH.offset] = 0x60;
    const std::vector<EventCase> cases = {
        {"configured", SimLogger(), [](DialogRig& rig, int) { Configure(rig); }, {{"loaded", u""}, {"written", u""}}},
        {"a field refused", SimLogger(),
         [](DialogRig& rig, int) {
             // An empty device name fails the form check; the event carries the message box's
             // text.
             rig.Type(IDC_DEVICE_NAME, u"");
             Configure(rig);
         },
         {{"loaded", u""}, {"form invalid", u"Device Name Error!: 不能为空!"}}},
        {"the end record refused", refusingEnd, [](DialogRig& rig, int) { Configure(rig); },
         {{"loaded", u""}, {"end failed", u"配置失败(结束命令失败)!"}}},
        {"another family", SimLogger(otherFamily), [](DialogRig&, int) {}, {{"refused", u""}}},
        {"unplugged", SimLogger(),
         [](DialogRig& rig, int id) {
             rig.bus.Unplug(id);
             ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
         },
         {{"loaded", u""}, {"lost", u""}}},
        {"upgraded and configured", LoggerWith(0x5010, 1),
         [](DialogRig& rig, int) {
             Configure(rig);
             // The button reaches this text only after the upgrade, the restart, the second load
             // and the write, as the expected log orders them.
             ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));
         },
         {{"loaded", u""}, {"restarting", u""}, {"lost", u""}, {"loaded", u""}, {"written", u""}}},
        {"the image refused", LoggerWith(0x5010, 1),
         [](DialogRig& rig, int id) {
             // Set after the load, so only the upgrade meets the fault.
             rig.bus.Modify(id, [](SimLogger& l) { l.faults.refuseImageReport = 20; });
             Configure(rig);
             ASSERT_TRUE(rig.TickUntil([&] { return g_upgradeState.load() == UPGRADE_IDLE; }));
         },
         {{"loaded", u""}, {"image refused", u"升级操作被拒绝!"}}},
        {"the image unanswered for 30 s", LoggerWith(0x5010, 1),
         [](DialogRig& rig, int id) {
             rig.bus.Modify(id, [](SimLogger& l) {
                 l.faults.silentFromReport = 9 + 30;
                 l.faults.silentAnswers = -1;
             });
             Configure(rig);
             // Up to a minute, to cover the stall; under WaitDrivenClock the logger's silence
             // costs no real time.
             ASSERT_TRUE(rig.TickUntil([&] { return g_upgradeState.load() == UPGRADE_IDLE; }, std::chrono::minutes(1)));
         },
         {{"loaded", u""}, {"image stalled", u"Upgrade interrupted. Please ensure the device is properly connected!"}}},
        {"a field the upgraded logger refuses", LoggerWith(0x5010, 1),
         [](DialogRig& rig, int id) {
             rig.Click(IDC_ENABLE_ALARM);  // the alert limits are checked
             rig.Tick();
             ASSERT_TRUE(rig.form().IsWindowEnabled(IDC_TEMP_HIGH));
             rig.Type(IDC_TEMP_HIGH, u"60.0");
             Configure(rig);
             // Waits until the logger has restarted and left the bus, so the range change below
             // applies to the logger that comes back.
             ASSERT_TRUE(rig.TickUntil(
                 [&] { return g_upgradeState.load() == UPGRADE_RESTARTING && !rig.bus.Present(id); }));
             rig.bus.Modify(id, [](SimLogger& l) { LowerTemperatureRange(l, 500); });
             // Waits for the button text the dialog shows once the configuration stops at the
             // refused field.
             ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"写入配置(HID)"; }));
         },
         {{"loaded", u""},
          {"restarting", u""},
          {"lost", u""},
          {"loaded", u""},
          {"form invalid after the upgrade",
           u"High Temperature Alert Parameter Configuration Error: 数值必须在-40.0至50.0之内!"}}},
        {"unplugged during the upgrade", LoggerWith(0x5010, 1),
         [](DialogRig& rig, int id) {
             rig.bus.Modify(id, [](SimLogger& l) { l.faults.goAwayAtReport = 9 + 30; });
             Configure(rig);
             ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
         },
         {{"loaded", u""},
          {"upgrade interrupted", u"Upgrade interrupted. Please ensure the device is properly connected!"},
          {"lost", u""}}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.what);
        WaitDrivenClock clock;  // a logger's silence costs no wall time, and the rest the same
        RecordedEvents events;  // outlives the dialog and its reader, which raise events
        DialogRig rig;
        // Set before the plug so the first load is recorded.
        rig.dlg->SetEventSink(&events);
        const int id = PlugForUpgrade(rig, c.logger);
        c.steps(rig, id);
        // The reader raises its outcomes just after the state it leaves.
        rig.TickUntil([&] { return events.Events().size() >= c.expected.size(); }, std::chrono::seconds(5));
        EXPECT_EQ(events.Events(), c.expected);
    }
}

TEST(DialogEvents, UpgradeProgressFollowsTheButton) {
    RecordedEvents events;
    DialogRig rig;
    rig.dlg->SetEventSink(&events);
    PlugForUpgrade(rig, LoggerWith(0x5010, 2));
    Configure(rig);
    // Progress is read once the upgrade has reached the restart, by which time the whole image has
    // been sent.
    ASSERT_TRUE(rig.TickUntil([&] { return g_upgradeState.load() == UPGRADE_RESTARTING; }));
    EXPECT_EQ(events.Progress().first, 99);  // one a percent, as "升级中(%02d%%)"
    // The last call has sent equal to size.
    EXPECT_EQ(events.Progress().second, std::make_pair(0xE400u, 0xE400u));
}

// A front end learns which logger is on the form from the event, as it was
// loaded: before its upgrade and after it, with the firmware each brought.
TEST(DialogEvents, EachLoadCarriesTheLoggerAsItWasLoaded) {
    RecordedEvents events;
    DialogRig rig;
    rig.dlg->SetEventSink(&events);
    PlugForUpgrade(rig, LoggerWith(0x5010, CH3_WIND_SPEED));
    Configure(rig);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));
    // Five events: loaded, restarting, lost, loaded and written, as in the upgraded-and-configured
    // case.
    rig.TickUntil([&] { return events.Events().size() >= 5; }, std::chrono::seconds(5));
    // Held for the reads below, because the reader thread appends to loaded under this lock.
    std::lock_guard lock(events.Mutex());
    ASSERT_EQ(events.loaded.size(), 2u);
    for (const LoadedLogger& loaded : events.loaded) {
        EXPECT_EQ(loaded.ch3Type, CH3_WIND_SPEED);
        // Both loads carry the id and name that the form shows after the second load.
        EXPECT_EQ(loaded.deviceId, rig.Text(IDC_DEVICE_ID));
        EXPECT_EQ(loaded.name, rig.Text(IDC_DEVICE_NAME));
        EXPECT_FALSE(loaded.deviceId.empty());
    }
    EXPECT_EQ(events.loaded[0].firmware, 0x5010);
    // The second load carries the family image's firmware, which shows that the upgrade took.
    EXPECT_EQ(events.loaded[1].firmware, FAMILY_IMAGE_VERSION);
}

// The window replaces its sink as it closes and then destroys it: a call
// under way on the reader thread ends first, or it would post to a window
// already gone.
TEST(DialogEvents, ASinkReplacedIsNoLongerInACallOnceTheReplacementReturns) {
    // Blocks inside its callback until released, and records when the call begins and when it
    // ends.
    struct HeldUp : DialogEvents {
        std::mutex mutex;
        std::condition_variable changed;
        bool inCall = false, released = false, callEnded = false;
        void UpgradeProgress(uint32_t, uint32_t) override {
            std::unique_lock lock(mutex);
            inCall = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
            callEnded = true;
        }
    } held;
    DialogEvents none;
    EventSinkSlot slot(none);
    slot.Set(&held);
    // The reader calls through Hold(); the test expects the slot to count that call as under way
    // until it returns.
    std::thread reader([&] { slot.Hold()->UpgradeProgress(1, 2); });
    {
        std::unique_lock lock(held.mutex);
        // Waits until the call is inside the callback, so Set below starts while it is still under
        // way.
        held.changed.wait(lock, [&] { return held.inCall; });
    }
    std::atomic<bool> replaced{false};
    std::thread closing([&] {
        slot.Set(nullptr);
        replaced = true;
    });
    // 50 ms gives a Set that does not wait time to return; replaced still being false then shows
    // that it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced.load());
    {
        std::lock_guard lock(held.mutex);
        // Released under the lock, so the callback's wait cannot miss the change.
        held.released = true;
    }
    held.changed.notify_all();
    closing.join();
    reader.join();
    EXPECT_TRUE(held.callEnded);
    EXPECT_TRUE(replaced.load());
}

}  // namespace
