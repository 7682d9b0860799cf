/*
 * Tests the dialog's clock. Local time from the rig's clock is moved into the zone picked on the
 * form, giving the ClockRecord in g_clock, with the year counted from 2000 (2025 as 25). The date
 * and time labels are then written from it on the ticks. The cases check the shift across month,
 * year and leap-day edges, a real date from ShiftClock for every zone and computer offset, the
 * three date formats, that ticks within one second write and repaint nothing, and that a zone set
 * by the program is followed without a notification.
 */
#include <gtest/gtest.h>

#include <map>

#include "dialog/dialog_template.h"
#include "dialog/fields/clock_record.h"
#include "dialog/pending_events.h"
#include "platform/utf8.h"
#include "support/dialog_rig.h"

namespace {

// Index of the zone item with this text; a text not in the list gives items.size(), one past the
// last.
int ZoneItem(const std::u16string& text) {
    const std::vector<std::u16string> items = TimeZoneItems();
    return static_cast<int>(std::find(items.begin(), items.end(), text) - items.begin());
}

struct ClockCase {
    const char* what;
    int32_t computerOffset;  // minutes east of UTC
    std::u16string zone;
    LocalTime local;
    // Year counted from 2000, as the record holds it.
    ClockRecord expected;
};

TEST(Clock, MovesLocalTimeIntoTheSelectedZone) {
    // E.g. "back over the new year": the computer is at +480 minutes and the zone is UTC+00:00, so
    // 2025-01-01 05:10:30 moves back 8 h to 2024-12-31 21:10:30, stored as year 24.
    const std::vector<ClockCase> cases = {
        {"same zone", 480, u"UTC+08:00", {2025, 3, 7, 10, 20, 30}, {25, 3, 7, 10, 20, 30}},
        {"back over the new year", 480, u"UTC+00:00", {2025, 1, 1, 5, 10, 30}, {24, 12, 31, 21, 10, 30}},
        {"into a leap day", 0, u"UTC+05:30", {2024, 2, 28, 23, 50, 0}, {24, 2, 29, 5, 20, 0}},
        {"over February", 0, u"UTC+05:30", {2025, 2, 28, 23, 50, 0}, {25, 3, 1, 5, 20, 0}},
        {"half an hour back", 0, u"UTC-00:30", {2025, 3, 1, 0, 10, 0}, {25, 2, 28, 23, 40, 0}},
        {"a whole day back", 720, u"UTC-12:00", {2025, 3, 1, 12, 0, 0}, {25, 2, 28, 12, 0, 0}},
        {"a whole day forward", -720, u"UTC+12:00", {2025, 12, 31, 12, 0, 0}, {26, 1, 1, 12, 0, 0}},
        {"leap February of 2100", -60, u"UTC+00:00", {2100, 2, 28, 23, 30, 0}, {100, 2, 29, 0, 30, 0}},
        {"back into a leap February", 60, u"UTC+00:00", {2024, 3, 1, 0, 30, 0}, {24, 2, 29, 23, 30, 0}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        // The bias is the negated offset, so a computer 480 minutes east gets a bias of -480.
        rig.clock.bias = -c.computerOffset;
        rig.clock.now = c.local;
        // Selected straight on the form, as the program selects a zone, and taken up by the
        // refresh below without a tick.
        rig.form().SetCurSel(IDC_TIME_ZONE, ZoneItem(c.zone));
        rig.dlg->RefreshClock();
        const ClockRecord& r = g_clock;
        EXPECT_EQ((std::vector<int>{r.year, r.month, r.day, r.hour, r.minute, r.second}),
                  (std::vector<int>{c.expected.year, c.expected.month, c.expected.day, c.expected.hour,
                                    c.expected.minute, c.expected.second}));
    }
}

// Any local time moved into any of the zones gives a real date.
TEST(Clock, EveryZoneGivesARealDate) {
    const std::vector<std::u16string> zones = TimeZoneItems();
    // Computer offsets of -12:00, -5:30, 0, +5:45 and +13:00, in minutes east.
    for (int pcOffset : {-720, -330, 0, 345, 780}) {
        // For 49 zones the shift for index z is 720 - 30z minutes less the computer's offset; e.g.
        // z = 0 with a computer at +780 gives -60 minutes.
        for (int zone = 0; zone < 49; ++zone) {
            // Times on a leap day, a month end, a year end, a year start and a century's first of
            // March.
            for (LocalTime t : {LocalTime{2024, 2, 29, 0, 0, 0}, LocalTime{2024, 3, 1, 23, 59, 59},
                                LocalTime{2025, 12, 31, 23, 45, 0}, LocalTime{2025, 1, 1, 0, 15, 0},
                                LocalTime{2100, 3, 1, 0, 0, 0}}) {
                const ClockRecord r = ShiftClock(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                 (720 - 30 * zone) - pcOffset);
                ASSERT_GE(r.month, 1);
                ASSERT_LE(r.month, 12);
                ASSERT_GE(r.day, 1);
                // Checked against DaysInMonth with the record's own year.
                ASSERT_LE(r.day, DaysInMonth(r.month, r.year));
                ASSERT_LT(r.hour, 24);
                ASSERT_LT(r.minute, 60);
            }
        }
    }
}

TEST(Clock, DateFormatsAndWhenTheLabelsAreWritten) {
    DialogRig rig;
    rig.clock.now = {2025, 3, 7, 10, 20, 30};
    rig.Tick();  // the first tick computes the clock and asks for the date
    EXPECT_EQ(g_pendingEvents & EVT_DATE_FORMAT, EVT_DATE_FORMAT);
    EXPECT_EQ(rig.Text(IDC_TIME_TEXT), u"22:00:00");  // not yet written
    rig.Tick();
    // Before any pick, the default format gives day/month/year.
    EXPECT_EQ(rig.Text(IDC_DATE_TEXT), u"07/03/2025");
    EXPECT_EQ(rig.Text(IDC_TIME_TEXT), u"10:20:30");

    // Within the same second nothing is written again.
    const int repaints = rig.form().InvalidationCount(IDC_TIME_TEXT);
    rig.Tick();
    EXPECT_EQ(rig.form().InvalidationCount(IDC_TIME_TEXT), repaints);
    // A new second makes the next tick write the time again.
    rig.clock.now.second = 31;
    rig.Tick();
    EXPECT_EQ(rig.Text(IDC_TIME_TEXT), u"10:20:31");

    // For 7 March 2025, index 1 gives month/day/year and 2 gives year/month/day; going back to 0
    // shows that switching back works.
    const std::vector<std::pair<int, std::u16string>> formats = {
        {1, u"03/07/2025"}, {2, u"2025/03/07"}, {0, u"07/03/2025"}};
    for (const auto& [index, text] : formats) {
        rig.Pick(IDC_DATE_FORMAT, index);
        rig.Tick();
        EXPECT_EQ(rig.Text(IDC_DATE_TEXT), text);
    }
    // No message box is raised by any of the clock's writes.
    EXPECT_TRUE(rig.messages.Texts().empty());
}

// The tick runs every 50 ms, mostly with nothing to do: within a second it
// writes and repaints nothing, and the second after it, the time alone.
TEST(Clock, ATickWithinTheSecondChangesNothing) {
    class Counting : public FormObserver {
    public:
        void ControlChanged(size_t index) override { ++changed[index]; }
        void FocusChanged(size_t) override {}
        void Invalidated(size_t index) override { ++invalidated[index]; }
        std::map<size_t, int> changed;
        std::map<size_t, int> invalidated;
    };
    DialogRig rig;
    rig.clock.now = {2025, 3, 7, 10, 20, 30};
    rig.Tick();
    rig.Tick();  // date and time written
    // Attached only after both labels were first written, so those writes are not counted.
    Counting observer;
    rig.form().SetObserver(&observer);
    for (int i = 0; i < 3; ++i) rig.Tick();
    EXPECT_TRUE(observer.changed.empty());
    EXPECT_TRUE(observer.invalidated.empty());

    rig.clock.now.second = 31;
    rig.Tick();
    // Only the time label may change in the new second; the date stays the same.
    const size_t time = rig.form().IndexOf(IDC_TIME_TEXT);
    EXPECT_EQ(observer.changed, (std::map<size_t, int>{{time, 1}}));
    EXPECT_EQ(observer.invalidated, (std::map<size_t, int>{{time, 1}}));
    // Detached because observer is destroyed before rig, and with it the form that points to it.
    rig.form().SetObserver(nullptr);
}

// A zone the program selects (a logger's stored zone) raises no
// notification; the clock follows it at the next refresh all the same.
TEST(Clock, FollowsAZoneSelectedWithoutANotification) {
    DialogRig rig;
    // The computer is at UTC+8, and with the zone as first loaded the hour stays 10, as asserted
    // below.
    rig.clock.bias = -480;
    rig.clock.now = {2025, 3, 7, 10, 20, 30};
    rig.Tick();
    ASSERT_EQ(g_clock.hour, 10);
    // From UTC+8, UTC+09:00 moves 10:20 to 11:20 and UTC+00:00 moves it to 02:20.
    for (const auto& [zone, hour] : std::vector<std::pair<std::u16string, int>>{{u"UTC+09:00", 11}, {u"UTC+00:00", 2}}) {
        SCOPED_TRACE(ToUtf8(zone));
        // No notification is raised here; only the next tick's refresh picks up the new zone.
        rig.form().SetCurSel(IDC_TIME_ZONE, ZoneItem(zone));
        rig.Tick();
        EXPECT_EQ(g_clock.hour, hour);
    }
}

}  // namespace
