#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <thread>

#include "hid/command_exchange.h"
#include "hid/permission_hint.h"
#include "support/auto_advancing_clock.h"
#include "support/link_rig.h"
#include "support/manual_clock.h"
#include "support/wait_driven_clock.h"

namespace {

using namespace std::chrono_literals;

constexpr uint8_t END_RECORD = 0xFF;

// Counts every link event the reader raises, taking each as the loop would.
std::vector<int32_t> TakeEventsFor(std::chrono::milliseconds span) {
    std::vector<int32_t> events;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        if (WaitFor([] { return g_linkEvent.load() != LINK_NONE; }, 10ms)) {
            events.push_back(g_linkEvent.load());
            SetLinkEvent(LINK_NONE);
        }
    }
    return events;
}

// The same, for a span of the program's clock.
std::vector<int32_t> EventsWithin(std::chrono::seconds span) {
    std::vector<int32_t> events;
    const MonotonicTime end = Now() + span;
    while (WaitUntil([] { return g_linkEvent.load() != LINK_NONE; }, end)) {
        events.push_back(g_linkEvent.load());
        SetLinkEvent(LINK_NONE);
    }
    return events;
}

TEST(ReaderThread, PlugAndUnplugRaiseOneEventEach) {
    LinkRig rig;
    const int id = rig.bus.Plug();
    rig.reader.Start();
    ASSERT_TRUE(WaitFor([] { return g_linkEvent.load() == LINK_OPENED; }, 5s));
    EXPECT_EQ(g_deviceCount.load(), 1);
    EXPECT_EQ(g_devicePath, rig.bus.Path(id));
    // Nothing is read until the loop has taken the opening.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rig.bus.PostedReads(id), 0);
    SetLinkEvent(LINK_NONE);
    ASSERT_TRUE(WaitFor([] { return g_replyState.load() == REPLY_ARMED; }, 5s));
    EXPECT_GE(rig.bus.PostedReads(id), 1);

    rig.bus.Unplug(id);
    EXPECT_EQ(TakeEventsFor(500ms), std::vector<int32_t>{LINK_LOST});
    EXPECT_FALSE(DeviceOpen());
    EXPECT_EQ(g_hRead.load(), INVALID_HID_HANDLE);
    EXPECT_TRUE(g_devicePath.empty());

    rig.bus.Replug(id);
    EXPECT_EQ(TakeEventsFor(500ms), std::vector<int32_t>{LINK_OPENED});
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST(ReaderThread, IdleLossIsNoticedWithinAboutASecond) {
    LinkRig rig;
    const int id = rig.Connect();
    ASSERT_TRUE(rig.connected);
    ASSERT_TRUE(WaitFor([] { return g_replyState.load() == REPLY_ARMED; }, 5s));
    // Gone and back before the reader looks: the old handles are dead, so the
    // device is lost and opened afresh rather than read through a dead handle.
    rig.bus.Unplug(id);
    rig.bus.Replug(id);
    EXPECT_EQ(TakeEventsFor(1500ms), (std::vector<int32_t>{LINK_LOST, LINK_OPENED}));
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
}

// A reader that ends lets go of the logger it has open, and so does a reset
// of the link's state: nothing of a logger that stays attached is held.
TEST(ReaderThread, AReaderThatEndsLetsGoOfItsLogger) {
    {
        SCOPED_TRACE("the thread stopped");
        LinkRig rig;
        rig.Connect();
        ASSERT_TRUE(rig.connected);
        rig.reader.Stop();
        EXPECT_EQ(rig.bus.OpenHandles(), 0);
        EXPECT_FALSE(DeviceOpen());
        // Started again, it finds the logger afresh.
        rig.reader.Start();
        EXPECT_TRUE(rig.TakeLinkEvent(LINK_OPENED));
    }
    {
        SCOPED_TRACE("driven a pass at a time, then the state reset");
        AutoAdvancingClock clock;
        const TakingPart driving;
        LinkRig rig;
        rig.bus.Plug();
        for (int pass = 0; pass < 10 && !DeviceOpen(); ++pass) rig.reader.RunOnce();
        ASSERT_TRUE(DeviceOpen());
        ResetLinkState();
        EXPECT_EQ(rig.bus.OpenHandles(), 0);
    }
}

// The reader's thread takes part in the program's clock (see
// AutoAdvancingClock) while this lives.
class ReaderTakesPart {
public:
    ReaderTakesPart() { SetReaderThreadStarter(&StartWaitingThread); }
    ~ReaderTakesPart() { SetReaderThreadStarter(nullptr); }
};

// A logger held by another program is retried silently; one this user may
// not open is also retried, but said once per plug, with the fix.
TEST(ReaderThread, ALoggerThatCannotBeOpenedIsRetriedAndSaidOnlyWhenNotPermitted) {
    for (const bool permitted : {true, false}) {
        SCOPED_TRACE(permitted ? "held by another program" : "not permitted");
        AutoAdvancingClock clock;
        const TakingPart waiting;
        const ReaderTakesPart reading;
        LinkRig rig;
        SimLogger logger;
        logger.faults.openable = false;
        logger.faults.permitted = permitted;
        const int id = rig.bus.Plug(logger);
        rig.reader.Start();
        const std::vector<std::u16string> said =
            permitted ? std::vector<std::u16string>{} : std::vector<std::u16string>{NotPermittedMessage(rig.bus.Path(id))};
        // Tried again and again, said at most once.
        WaitFor([] { return false; }, NOT_PERMITTED_AFTER + 1s);
        EXPECT_GE(rig.bus.Enumerations(), 4);
        EXPECT_EQ(g_linkEvent.load(), LINK_NONE);
        EXPECT_EQ(g_deviceCount.load(), 1);  // counted, though not opened
        EXPECT_EQ(rig.messages.Texts(), said);

        // Plugged again: a new plug, said again.
        rig.bus.Unplug(id);
        const int looks = rig.bus.Enumerations();
        ASSERT_TRUE(WaitFor([&] { return rig.bus.Enumerations() > looks && g_deviceCount.load() == 0; }, 5s));
        rig.messages.Clear();
        rig.bus.Replug(id);
        ASSERT_TRUE(WaitFor([&] { return g_deviceCount.load() == 1; }, 5s));
        WaitFor([] { return false; }, NOT_PERMITTED_AFTER + 1s);
        EXPECT_EQ(rig.messages.Texts(), said);

        rig.bus.Modify(id, [](SimLogger& l) { l.faults.openable = true; });
        EXPECT_TRUE(rig.TakeLinkEvent(LINK_OPENED));
    }
}

// A new node refuses the user until udev has applied the rule that gives it
// to the user: a refusal that passes is waited out in silence, and only one
// that lasts is said, once. On a loaded machine udev's daemon may take
// longer than that grace: while it has not finished with the node the
// refusal is believed only far later (a daemon started after the plug never
// finishes with the node).
TEST(ReaderThread, ANodeThatRefusesTheUserForAMomentIsOpenedWithoutAWord) {
    const struct {
        const char* what;
        std::chrono::milliseconds refusedFor;
        bool udevBusy;  // until the refusal ends
        bool opened;
    } cases[] = {
        {"given to the user after a second", 1s, false, true},
        {"never given", std::chrono::hours(1), false, false},
        {"given once udev is done, late", NOT_PERMITTED_AFTER * 3, true, true},
        {"never given, udev never done", std::chrono::hours(1), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoAdvancingClock clock;
        const TakingPart waiting;
        const ReaderTakesPart reading;
        LinkRig rig;
        SimLogger logger;
        logger.faults.unopenableFor = c.refusedFor;
        if (c.udevBusy) logger.faults.unsettledFor = c.refusedFor;
        logger.faults.permitted = false;
        const MonotonicTime plugged = Now();
        const int id = rig.bus.Plug(logger);
        rig.reader.Start();
        const auto said = [&] { return !rig.messages.Texts().empty(); };
        const auto opened = [] { return g_linkEvent.load() == LINK_OPENED; };
        const std::chrono::milliseconds believedAfter = c.udevBusy ? NOT_PERMITTED_UNSETTLED_AFTER : NOT_PERMITTED_AFTER;
        const MonotonicTime quietUntil = plugged + std::min(c.refusedFor, believedAfter);
        EXPECT_FALSE(WaitUntil([&] { return said() || opened(); }, quietUntil - 1ms));
        EXPECT_EQ(WaitUntil(opened, plugged + believedAfter), c.opened);
        if (c.opened) {
            EXPECT_TRUE(rig.messages.Texts().empty());
            continue;
        }
        EXPECT_TRUE(WaitUntil(said, plugged + believedAfter + 1s));
        WaitFor([] { return false; }, 5s);
        EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{NotPermittedMessage(rig.bus.Path(id))});
    }
}

// udev announces the node once its rule has made it the user's: the reader
// that met it refused opens it then, not at its next look.
TEST(ReaderThread, ANodeRefusedIsOpenedAsSoonAsUdevAnnouncesIt) {
    AutoAdvancingClock clock;
    const TakingPart waiting;
    const ReaderTakesPart reading;
    LinkRig rig;
    SimLogger logger;
    // Half of the pause before the reader's next look of its own.
    constexpr std::chrono::milliseconds refusedFor{25};
    logger.faults.unopenableFor = refusedFor;
    logger.faults.permitted = false;
    const MonotonicTime plugged = Now();
    rig.bus.Plug(logger);
    rig.reader.Start();
    const auto opened = [] { return g_linkEvent.load() == LINK_OPENED; };
    EXPECT_FALSE(WaitUntil(opened, plugged + refusedFor));
    rig.bus.AnnounceChange();
    EXPECT_TRUE(WaitUntil(opened, plugged + refusedFor + 1ms));
}

// A clock moved by hand that tells the deadline of the last wait that slept
// on it: a test moves it to a wait's deadline once that wait has begun.
class DeadlineSeeingClock : public ManualClock {
public:
    bool PassTime(MonotonicTime deadline) override {
        lastDeadline_.store(deadline);
        return false;
    }
    void Forget() { lastDeadline_.store(MonotonicTime::min()); }
    std::optional<MonotonicTime> LastDeadline() const {
        const MonotonicTime deadline = lastDeadline_.load();
        return deadline == MonotonicTime::min() ? std::nullopt : std::optional(deadline);
    }

private:
    std::atomic<MonotonicTime> lastDeadline_{MonotonicTime::min()};
};

// Told of changes, the reader looks when one comes and otherwise only once a
// second; a change it was not told of is found by that slow look.
TEST(ReaderThread, HotPlugIsTakenFromTheChangeSignalAndAMissedOneByTheSlowLook) {
    using Signals = SimBus::DeviceChangeSignals;
    const auto opened = [] { return g_linkEvent.load() == LINK_OPENED; };
    for (const Signals signals : {Signals::Raised, Signals::Missed}) {
        SCOPED_TRACE(signals == Signals::Raised ? "raised" : "missed");
        DeadlineSeeingClock clock;
        LinkRig rig;
        rig.bus.SetDeviceChangeSignals(signals);
        rig.reader.Start();
        // The first look comes at once; the clock stands from then on, and
        // the reader's wait for its next look is seen by its deadline (a
        // wait that sleeps tells the clock again at each recheck).
        ASSERT_TRUE(WaitByTheWall([&] { return rig.bus.Enumerations() != 0; }));
        clock.Forget();
        ASSERT_TRUE(WaitByTheWall([&] { return clock.LastDeadline().has_value(); }));
        ASSERT_EQ(rig.bus.Enumerations(), 1);
        const MonotonicTime nextLook = *clock.LastDeadline();
        EXPECT_EQ(nextLook - Now(), std::chrono::seconds(1));
        clock.Advance(nextLook - Now() - 100ms);
        EXPECT_FALSE(WaitByTheWall([&] { return rig.bus.Enumerations() > 1; }, 100ms));

        rig.bus.Plug();
        if (signals == Signals::Raised) {
            // The clock stands: only the signal can have woken the reader.
            EXPECT_TRUE(WaitByTheWall(opened));
            EXPECT_EQ(rig.bus.Enumerations(), 2);
        } else {
            EXPECT_FALSE(WaitByTheWall(opened, 100ms));
            clock.Advance(nextLook - Now());
            EXPECT_TRUE(WaitByTheWall(opened));
        }
    }
}

// A read that nothing answers is waited for in short slices, each of which
// takes a stop request: hidraw's reads cannot be cut short, so the slice is
// what bounds the program's exit.
TEST(ReaderThread, AReadIsWaitedForInSlicesThatAStopEnds) {
    LinkRig rig;
    rig.Connect();
    ASSERT_TRUE(rig.connected);
    ASSERT_TRUE(WaitFor([] { return g_replyState.load() == REPLY_ARMED; }, 5s));
    WaitFor([] { return false; }, 200ms);  // the read goes unanswered
    rig.reader.Stop();
    EXPECT_GT(rig.bus.LongestReadWait(), 0);
    EXPECT_LE(rig.bus.LongestReadWait(), READ_SLICE_MS);
}

TEST(ReaderThread, OnlyTheExactReleaseIsCounted) {
    LinkRig rig;
    SimLogger newer;
    newer.releaseNumber = 0x0401;
    rig.bus.Plug(newer);
    rig.reader.Start();
    EXPECT_TRUE(TakeEventsFor(300ms).empty());
    EXPECT_EQ(g_deviceCount.load(), 0);
}

TEST(ReaderThread, TwoLoggersAreCountedAndTheFirstIsUsed) {
    LinkRig rig;
    const int first = rig.bus.Plug();
    const int second = rig.bus.Plug();
    rig.reader.Start();
    ASSERT_TRUE(rig.TakeLinkEvent(LINK_OPENED));
    EXPECT_EQ(g_deviceCount.load(), 2);
    EXPECT_EQ(g_devicePaths[0], rig.bus.Path(first));
    EXPECT_EQ(g_devicePaths[1], rig.bus.Path(second));
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(rig.bus.Received(first).size(), 1u);
    EXPECT_TRUE(rig.bus.Received(second).empty());
}

TEST(ReaderThread, IllegalFramesAreDroppedWithTheirMessage) {
    for (const uint8_t pl : std::initializer_list<uint8_t>{0, 5, 65, 255}) {
        SCOPED_TRACE(int(pl));
        LinkRig rig;
        const int id = rig.Connect();
        ASSERT_TRUE(rig.connected);
        Report illegal = MakeReport(REPLY_STATUS, {7});
        illegal[2] = pl;
        rig.bus.InjectReport(id, illegal);
        // The sender receives the logger's real answer, never the bad frame.
        ASSERT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
        EXPECT_EQ(g_inReport[2], 7);
        EXPECT_EQ(g_inReport[6], 0);
        EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"HID接收到非法帧!"});
    }
}

TEST(ReaderThread, AFailedReadWaitIsReportedAndReadingGoesOn) {
    LinkRig rig;
    SimLogger logger;
    logger.faults.failedReadWaits = 1;
    rig.Connect(logger);
    ASSERT_TRUE(rig.connected);
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{u"HID接收错误!"});
}

// A logger that stays attached but whose every write ends in an error (a
// wedged endpoint: refused at once, or only when the kernel's 5 s have run
// out) is let go of as an unplugged one once its writes have failed for 3 s:
// the exchange ends, and the logger is not opened again until it has been
// unplugged. A single failure, and writes the logger holds for seconds but
// takes in the end, are no loss.
TEST(ReaderThread, ALoggerWhoseWritesKeepFailingIsLostUntilItIsPluggedAgain) {
    struct Case {
        const char* what;
        int failedWrites;
        std::chrono::milliseconds failureHold;
        std::chrono::milliseconds writeHold;  // of a write that succeeds
        bool lost;
        std::chrono::seconds within;  // of the program's clock
    };
    const Case cases[] = {
        {"every write refused at once", -1, 0ms, 0ms, true, 4s},
        {"every write fails after 5 s", -1, 5000ms, 0ms, true, 11s},
        {"one write refused", 1, 0ms, 0ms, false, 1s},
        {"one write fails after 5 s", 1, 5000ms, 0ms, false, 6s},
        {"a write held 4 s, then taken", 0, 0ms, 4000ms, false, 5s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitDrivenClock clock;
        LinkRig rig;
        const int id = rig.Connect();
        ASSERT_TRUE(rig.connected);
        rig.bus.Modify(id, [&](SimLogger& l) {
            l.faults.failedWrites = c.failedWrites;
            l.faults.failedWriteHold = c.failureHold;
        });
        if (c.writeHold > 0ms) rig.bus.SlowWrites(id, 1, c.writeHold);
        const MonotonicTime start = Now();
        const SendResult result = SendReport(END_RECORD, 6, 0, nullptr);
        EXPECT_LE(Now() - start, c.within);
        if (!c.lost) {
            EXPECT_EQ(result, SendResult::Ok);
            EXPECT_EQ(rig.bus.Received(id).size(), 1u);
            EXPECT_TRUE(EventsWithin(5s).empty());
            continue;
        }
        EXPECT_EQ(result, SendResult::NoDevice);
        EXPECT_TRUE(rig.bus.Received(id).empty());
        ASSERT_TRUE(rig.TakeLinkEvent(LINK_LOST));
        // Still attached, and let alone: not counted, not opened again.
        EXPECT_TRUE(EventsWithin(10s).empty());
        EXPECT_EQ(g_deviceCount.load(), 0);

        rig.bus.Modify(id, [](SimLogger& l) { l.faults.failedWrites = 0; });
        const int looks = rig.bus.Enumerations();
        rig.bus.Unplug(id);
        ASSERT_TRUE(WaitFor([&] { return rig.bus.Enumerations() > looks; }, 5s));
        rig.bus.Replug(id);
        ASSERT_TRUE(rig.TakeLinkEvent(LINK_OPENED));
        EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    }
}

TEST(ReaderThread, LossIsNoticedEvenWithAnUnconsumedReply) {
    LinkRig rig;
    const int id = rig.Connect();
    ASSERT_TRUE(rig.connected);
    rig.bus.InjectReport(id, MakeReport(REPLY_STATUS, {0}));
    ASSERT_TRUE(WaitFor([] { return g_replyState.load() >= 0; }, 5s));
    rig.bus.Unplug(id);
    EXPECT_TRUE(rig.TakeLinkEvent(LINK_LOST, 5s));
}

}  // namespace

namespace {

// Boxes can be shown on one thread only (as with Qt): a box raised elsewhere
// waits until that thread shows and closes it.
class OneThreadBoxes : public MessageBoxHost {
public:
    OneThreadBoxes() : owner_(std::this_thread::get_id()) { SetMessageBoxHost(this); }
    ~OneThreadBoxes() override { SetMessageBoxHost(nullptr); }

    void Show(std::u16string_view text) override {
        std::unique_lock lock(mutex_);
        if (std::this_thread::get_id() == owner_) {
            shown_.emplace_back(text);
            return;
        }
        waiting_.emplace_back(text);
        closed_.wait(lock, [&] { return waiting_.empty(); });
    }
    void ServicePending() override {
        if (std::this_thread::get_id() != owner_) return;
        std::lock_guard lock(mutex_);
        for (auto& text : waiting_) shown_.push_back(text);
        waiting_.clear();
        closed_.notify_all();
    }
    std::vector<std::u16string> Shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable closed_;
    std::vector<std::u16string> waiting_, shown_;
};

TEST(ReaderThread, ABoxFromTheReaderIsShownWhileTheDialogThreadWaits) {
    LinkRig rig;
    const int id = rig.Connect();
    ASSERT_TRUE(rig.connected);
    OneThreadBoxes boxes;  // this thread plays the dialog's
    Report illegal = MakeReport(REPLY_STATUS, {7});
    illegal[2] = 65;
    rig.bus.InjectReport(id, illegal);
    // The reader holds in its box until this thread, waiting in the
    // exchange, shows it; then the answer comes through.
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(boxes.Shown(), std::vector<std::u16string>{u"HID接收到非法帧!"});
}

}  // namespace
