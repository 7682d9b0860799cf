/*
 * Checks the pause SearchPolicy asks before its next look at the bus, from a table of cases. Each
 * case builds a fresh policy with the short period and the bus's change count at the start, may
 * record one look and what it led to, then asks for the pause at a later time and change count. In
 * these cases, a bus that cannot tell of changes gets the short period after every look.
 */
#include <gtest/gtest.h>

#include "hid/search_policy.h"

namespace {

using namespace std::chrono_literals;
using Next = SearchPolicy::Next;

// Expected after a change within its follow-up span, while a logger waits to be retried, and on a
// bus that cannot tell of changes.
constexpr auto SHORT = 50ms;
constexpr uint64_t AT_START = 5;  // the bus's count of changes when the search began

// The pause before a look, after one look (unless `looked` is false) that
// knew of `changesAtLook` and led to `next`, asked `after` it on a bus that
// has counted `changesNow`.
TEST(SearchPolicy, PausesBeforeTheNextLook) {
    struct Case {
        const char* what;
        bool told;
        bool looked;
        uint64_t changesAtLook;
        Next next;
        std::chrono::milliseconds after;
        uint64_t changesNow;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {"the first look comes at once", true, false, 0, Next::WhenDue, 0ms, AT_START, 0ms},
        {"the changes before the start are no change", true, true, AT_START, Next::WhenDue, 0ms, AT_START,
         SearchPolicy::RESCAN_PERIOD},
        {"a change announced since the look: at once", true, true, AT_START, Next::WhenDue, 0ms, AT_START + 1, 0ms},
        {"after a change, on the short period", true, true, AT_START + 1, Next::WhenDue, 999ms, AT_START + 1, SHORT},
        {"until the follow-up span is over", true, true, AT_START + 1, Next::WhenDue, 1000ms, AT_START + 1,
         SearchPolicy::RESCAN_PERIOD},
        {"a logger waits to be tried again", true, true, AT_START, Next::Soon, 5000ms, AT_START, SHORT},
        {"something was done: at once", true, true, AT_START, Next::AtOnce, 0ms, AT_START, 0ms},
        {"a bus that cannot tell: on the short period", false, true, AT_START, Next::WhenDue, 5000ms, AT_START,
         SHORT},
        {"whatever it counts", false, true, AT_START, Next::WhenDue, 0ms, AT_START + 1, SHORT},
        {"its first look comes at once too", false, false, 0, Next::WhenDue, 0ms, AT_START, 0ms},
    };
    // Every look happens at this same time, so `after` alone sets the gap: 999ms after a change
    // still gives SHORT, while 1000ms gives RESCAN_PERIOD.
    const MonotonicTime look{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchPolicy search(SHORT, AT_START);
        if (c.looked) {
            search.Looking(c.changesAtLook, look);
            search.LookNext(c.next);
        }
        EXPECT_EQ(search.Pause(c.told, c.changesNow, look + c.after), c.pause);
    }
}

}  // namespace
