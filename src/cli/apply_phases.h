#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/waits.h"

// The longest an apply may take outside its image: loading, the logger's
// restart (waited for up to a minute), the configuration and its read-back.
constexpr std::chrono::seconds APPLY_LIMIT{180};

// The phases of one apply, in the order it comes to them. Without an
// upgrade it goes from Validating to Writing.
enum class ApplyPhase : uint8_t {
    Filling,          // the profile goes into the form, as a person would type it
    Validating,       // the form is validated as a press of Configure validates it
    AwaitingTurn,     // another logger's firmware upgrade ends first
    StartingUpgrade,  // Configure pressed with an upgrade due, no block sent (an unusable image sends none)
    SendingImage,     // the image goes, block by block
    Restarting,       // the logger that took its image is awaited back
    Writing,          // the configuration, from its first record to its closing command
    Verifying,        // the configuration written is read back
    Done,
};

// How long a phase may last.
enum class PhaseLimit : uint8_t {
    None,        // as long as it takes: the form is filled tick by tick, and
                 // another logger's upgrade may take many minutes
    Apply,       // APPLY_LIMIT, counted over every phase that has it
    ImageStall,  // until no block has been accepted for UPGRADE_STALL_LIMIT,
                 // when the dialog gives the image up: a slow logger may
                 // stretch an image to many minutes
};

// What a stop request does in a phase. One request never cuts a
// configuration begun: a logger is never left half-written.
enum class OnStop : uint8_t {
    Ends,           // the apply ends here, with nothing (more) sent
    GoesOn,         // the phase goes on
    FinishesFirst,  // it goes on, and the user is told that the upgrade is
                    // finished first, with its restart and settings
    CutsLink,       // the link stops, though never between a configuration's
                    // first record and its closing command, and the apply
                    // ends: a read-back may be cut short
};

// What a tick shows of an apply once Configure is pressed.
struct ApplySeen {
    bool sending = false;     // an image is being sent
    bool restarting = false;  // a logger that took its image is awaited back
    bool upgrading = false;   // Configure was pressed with an upgrade due
    bool back = false;        // the logger was loaded again since the press
    bool written = false;     // the configuration went out whole
    bool verify = false;      // a read-back follows the configuration
};

struct ApplyPhaseRule {
    ApplyPhase phase;
    PhaseLimit limit;
    OnStop firstStop;
    OnStop laterStop;  // on a second request, and on any after it
    // Said once as the apply comes to the phase: a step (--verbose says it),
    // or, where `worthKnowing`, a wait that only --quiet leaves out.
    std::string_view words;
    bool worthKnowing = false;
    // Whether a tick shows that the apply has come to the phase (its words
    // are said then); null where the session says them as it gets there.
    bool (*reached)(const ApplySeen&) = nullptr;
};

// The rule of each phase.
const ApplyPhaseRule& PhaseRule(ApplyPhase phase);

// One apply's way through its phases once Configure is pressed, as the
// ticks show it.
class ApplyPhases {
public:
    // The phase a tick shows: an image being sent and a restart awaited come
    // before what the events tell.
    static ApplyPhase PhaseOf(const ApplySeen& seen);

    // The words said already (before the press, or as the session got there).
    void Said(ApplyPhase phase) { said_[Index(phase)] = true; }
    // Hands to `say`, in order, the words of each phase the apply has come to
    // and not said yet.
    template <typename Say>
    void SayReached(const ApplySeen& seen, Say&& say) {
        for (size_t i = 0; i < said_.size(); ++i) {
            const ApplyPhaseRule& rule = PhaseRule(static_cast<ApplyPhase>(i));
            if (said_[i] || !rule.reached || !rule.reached(seen)) continue;
            said_[i] = true;
            say(rule);
        }
    }

    // The clock of the phases limited by APPLY_LIMIT starts.
    void StartClock(MonotonicTime now) { last_ = now; }
    // The time since the last look counts against APPLY_LIMIT where the
    // phase has that limit; true once APPLY_LIMIT has passed.
    bool OutOfTime(ApplyPhase phase, MonotonicTime now);

    // What the stop requests made so far (`requests`, one or more) do in
    // `phase`.
    static OnStop StopIn(ApplyPhase phase, int requests);

private:
    static size_t Index(ApplyPhase phase) { return static_cast<size_t>(phase); }

    std::array<bool, static_cast<size_t>(ApplyPhase::Done) + 1> said_{};
    MonotonicTime last_{};
    MonotonicTime::duration counted_{0};
};
