/*
 * Keeps one rule per apply phase: its time limit, what a first and a later stop request do, its
 * words, and the test that shows it was reached. PhaseOf picks a tick's phase from those tests,
 * OutOfTime adds up the time spent in APPLY_LIMIT phases since StartClock, and StopIn picks the
 * stop behaviour by the number of requests.
 */
#include "cli/apply_phases.h"

#include <iterator>
#include <utility>

namespace {

using L = PhaseLimit;
using S = OnStop;

// The table is in the order of ApplyPhase.
constexpr ApplyPhaseRule RULES[] = {
    {ApplyPhase::Filling, L::None, S::Ends, S::Ends, {}, false, nullptr},
    {ApplyPhase::Validating, L::None, S::Ends, S::Ends, {}, false, nullptr},
    // Said only when the turn is not free at once.
    {ApplyPhase::AwaitingTurn, L::None, S::Ends, S::Ends, "waiting for another logger's firmware upgrade to end", true,
     nullptr},
    {ApplyPhase::StartingUpgrade, L::Apply, S::GoesOn, S::CutsLink, {}, false, nullptr},
    // Said with the image's first progress.
    {ApplyPhase::SendingImage, L::ImageStall, S::FinishesFirst, S::FinishesFirst, "upgrading the firmware", false,
     nullptr},
    {ApplyPhase::Restarting, L::Apply, S::FinishesFirst, S::CutsLink,
     "waiting for the logger to restart with its new firmware", false, [](const ApplySeen& s) { return s.restarting; }},
    // Back from its restart, or written at once when no image was usable.
    {ApplyPhase::Writing, L::Apply, S::GoesOn, S::CutsLink, "writing the settings", false,
     [](const ApplySeen& s) { return !s.upgrading || s.back || s.written; }},
    {ApplyPhase::Verifying, L::Apply, S::GoesOn, S::CutsLink, "verifying the settings", false,
     [](const ApplySeen& s) { return s.written && s.verify; }},
    {ApplyPhase::Done, L::None, S::GoesOn, S::GoesOn, {}, false, nullptr},
};

// PhaseRule indexes RULES by the enum value, so each row must sit at its phase's index and the
// table must end at Done; the static_assert below stops the build otherwise.
constexpr bool InPhaseOrder() {
    for (size_t i = 0; i < std::size(RULES); ++i) {
        if (static_cast<size_t>(RULES[i].phase) != i) return false;
    }
    return std::size(RULES) == static_cast<size_t>(ApplyPhase::Done) + 1;
}
static_assert(InPhaseOrder());

}  // namespace

const ApplyPhaseRule& PhaseRule(ApplyPhase phase) { return RULES[static_cast<size_t>(phase)]; }

ApplyPhase ApplyPhases::PhaseOf(const ApplySeen& seen) {
    if (seen.sending) return ApplyPhase::SendingImage;
    if (seen.restarting) return ApplyPhase::Restarting;
    // Verifying is tested before Writing because written with verify also passes Writing's test:
    // written and verify give Verifying, written alone gives Writing, and nothing reached gives
    // StartingUpgrade.
    if (PhaseRule(ApplyPhase::Verifying).reached(seen)) return ApplyPhase::Verifying;
    if (PhaseRule(ApplyPhase::Writing).reached(seen)) return ApplyPhase::Writing;
    return ApplyPhase::StartingUpgrade;
}

bool ApplyPhases::OutOfTime(ApplyPhase phase, MonotonicTime now) {
    // last_ moves on at every call, so time spent in a phase without the Apply limit never counts
    // later: 100 s Writing, 60 s SendingImage and then 90 s Restarting count 190 s, which is past
    // 180.
    const MonotonicTime::duration since = now - std::exchange(last_, now);
    if (PhaseRule(phase).limit != PhaseLimit::Apply) return false;
    counted_ += since;
    return counted_ >= APPLY_LIMIT;
}

OnStop ApplyPhases::StopIn(ApplyPhase phase, int requests) {
    const ApplyPhaseRule& rule = PhaseRule(phase);
    // With one request the first rule holds; from the second on the later one does, so
    // StartingUpgrade goes on at first and cuts the link next.
    return requests >= 2 ? rule.laterStop : rule.firstStop;
}
