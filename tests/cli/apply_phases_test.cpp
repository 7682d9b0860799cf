// The rules of an apply's phases: which stop request ends or cuts what, and
// which time counts against the apply's limit.
#include <gtest/gtest.h>

#include <vector>

#include "cli/apply_phases.h"

namespace {

using namespace std::chrono_literals;

constexpr ApplyPhase LOOP_PHASES[] = {ApplyPhase::StartingUpgrade, ApplyPhase::SendingImage, ApplyPhase::Restarting,
                                      ApplyPhase::Writing, ApplyPhase::Verifying};

// StopIn takes a phase and how many stop requests have come so far. For every phase in the table,
// the first request neither cuts the link nor ends the apply.
TEST(ApplyPhases, OneRequestNeverCutsAndNoRequestCutsAnImage) {
    for (const ApplyPhase phase : LOOP_PHASES) {
        EXPECT_NE(ApplyPhases::StopIn(phase, 1), OnStop::CutsLink) << static_cast<int>(phase);
        EXPECT_NE(ApplyPhases::StopIn(phase, 1), OnStop::Ends) << static_cast<int>(phase);
    }
    // Even a third request while the image is sent lets it finish. In Restarting and Verifying the
    // first request still finishes, but the second cuts the link.
    EXPECT_EQ(ApplyPhases::StopIn(ApplyPhase::SendingImage, 3), OnStop::FinishesFirst);
    EXPECT_EQ(ApplyPhases::StopIn(ApplyPhase::Restarting, 1), OnStop::FinishesFirst);
    EXPECT_EQ(ApplyPhases::StopIn(ApplyPhase::Restarting, 2), OnStop::CutsLink);
    EXPECT_EQ(ApplyPhases::StopIn(ApplyPhase::Verifying, 2), OnStop::CutsLink);
    // Before the press a request ends the apply with nothing sent.
    EXPECT_EQ(ApplyPhases::StopIn(ApplyPhase::Validating, 1), OnStop::Ends);
}

// PhaseOf ranks the flags rather than taking the latest one. Upgrading alone gives
// StartingUpgrade. Sending wins over written and verify, and so does restarting. Once both are
// cleared, written with verify gives Verifying.
TEST(ApplyPhases, AnImageAndARestartComeBeforeWhatTheEventsTell) {
    ApplySeen seen;
    seen.upgrading = true;
    EXPECT_EQ(ApplyPhases::PhaseOf(seen), ApplyPhase::StartingUpgrade);
    seen.written = true;
    seen.verify = true;
    seen.sending = true;
    EXPECT_EQ(ApplyPhases::PhaseOf(seen), ApplyPhase::SendingImage);
    seen.sending = false;
    seen.restarting = true;
    EXPECT_EQ(ApplyPhases::PhaseOf(seen), ApplyPhase::Restarting);
    seen.restarting = false;
    EXPECT_EQ(ApplyPhases::PhaseOf(seen), ApplyPhase::Verifying);
}

// Both calls get the same flags. Across the two, Writing and Verifying are each reported once,
// Writing first, and neither is repeated.
TEST(ApplyPhases, WritingIsSaidBeforeVerifyingEvenWhenBothComeInOneTick) {
    ApplyPhases phases;
    ApplySeen seen;
    seen.upgrading = true;
    seen.written = true;
    seen.verify = true;
    std::vector<ApplyPhase> said;
    phases.SayReached(seen, [&](const ApplyPhaseRule& rule) { said.push_back(rule.phase); });
    phases.SayReached(seen, [&](const ApplyPhaseRule& rule) { said.push_back(rule.phase); });
    EXPECT_EQ(said, (std::vector<ApplyPhase>{ApplyPhase::Writing, ApplyPhase::Verifying}));
}

// An hour spent in SendingImage is left out of the limit, so the limit counts from the end of that
// hour. One second short of APPLY_LIMIT is still in time, and the full limit is out.
TEST(ApplyPhases, TheImageTakesNothingOfTheApplyLimit) {
    ApplyPhases phases;
    const MonotonicTime start{};
    phases.StartClock(start);
    EXPECT_FALSE(phases.OutOfTime(ApplyPhase::SendingImage, start + 1h));
    EXPECT_FALSE(phases.OutOfTime(ApplyPhase::Writing, start + 1h + APPLY_LIMIT - 1s));
    EXPECT_TRUE(phases.OutOfTime(ApplyPhase::Verifying, start + 1h + APPLY_LIMIT));
}

}  // namespace
