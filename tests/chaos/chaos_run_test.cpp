#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>

#include "chaos/chaos_episode.h"
#include "chaos/cli_episode.h"
#include "cli/cli_status.h"
#include "platform/ansi_code_page.h"

namespace {

// The seed of every run; a failing episode is named by its own seed, which
// reproduces it alone.
constexpr uint32_t CHAOS_SEED = 20260911;

// Episodes run on a clock that moves when the tool and the episode all
// wait, so an episode costs its work, not the tool's time-outs: a few
// milliseconds each. They are split in parts that the test runner runs side
// by side, each part with its own stream of seeds.
constexpr int DIALOG_PARTS = 8;
constexpr int DIALOG_EPISODES_PER_PART = 1000;
constexpr int CLI_PARTS = 4;
constexpr int CLI_EPISODES_PER_PART = 500;
constexpr uint32_t CLI_STREAMS = 100;  // the CLI parts' streams follow the dialog's
// One episode in this many may also go silent, stall or hold its writes,
// or send illegal frames: the faults that wait out one of the tool's time-outs.
constexpr int SLOW_EVERY = 5;

struct Totals {
    int episodes = 0;
    int slow = 0;
};

// The seeds of a part's episodes, each with whether it is a slow one.
template <class RunOne>
Totals RunPart(uint32_t stream, int count, const char* what, RunOne runOne) {
    std::seed_seq seq{CHAOS_SEED, stream};
    std::mt19937 seeds(seq);
    std::cout << "chaos seed " << CHAOS_SEED << ", stream " << stream << ", " << count << " " << what << " episodes\n";
    SetAnsiCodePage(1252);
    Totals totals;
    for (int i = 0; i < count; ++i) {
        // mt19937 draws 32-bit numbers, whatever the width of its result type.
        const uint32_t seed = static_cast<uint32_t>(seeds());
        const bool slow = i % SLOW_EVERY == SLOW_EVERY - 1;
        for (const std::string& fault : runOne(seed, slow)) {
            ADD_FAILURE() << what << " episode " << i << " (CHAOS_EPISODE=" << seed << (slow ? " CHAOS_SLOW=1" : "")
                          << (std::string(what) == "CLI" ? " CHAOS_CLI=1" : "") << "): " << fault;
        }
        ++totals.episodes;
        totals.slow += slow;
    }
    SetAnsiCodePage(CP_ACP);
    return totals;
}

class DialogChaos : public testing::TestWithParam<int> {};

TEST_P(DialogChaos, EveryEpisodeEndsInAStateOfTheTool) {
    int configured = 0;
    RunPart(static_cast<uint32_t>(GetParam()), DIALOG_EPISODES_PER_PART, "dialog", [&](uint32_t seed, bool slow) {
        const EpisodeOutcome outcome = RunEpisode(seed, slow);
        configured += outcome.configured;
        return outcome.faults;
    });
    std::cout << configured << " configurations completed and checked\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, DialogChaos, testing::Range(0, DIALOG_PARTS));

class CliChaos : public testing::TestWithParam<int> {};

TEST_P(CliChaos, EveryRunEndsWithAStatusOfItsTableAndOnlyTheToolsTexts) {
    int statuses[CLI_STOPPED + 1] = {};
    int written = 0;
    RunPart(CLI_STREAMS + static_cast<uint32_t>(GetParam()), CLI_EPISODES_PER_PART, "CLI", [&](uint32_t seed, bool slow) {
        const CliEpisodeOutcome outcome = RunCliEpisode(seed, slow);
        if (outcome.status >= 0 && outcome.status <= CLI_STOPPED) ++statuses[outcome.status];
        written += outcome.written;
        return outcome.faults;
    });
    std::cout << "exit statuses:";
    for (int status = 0; status <= CLI_STOPPED; ++status) std::cout << ' ' << status << ": " << statuses[status];
    std::cout << "; " << written << " loggers said written, their blocks checked\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, CliChaos, testing::Range(0, CLI_PARTS));

// Runs one episode alone, by its seed: CHAOS_EPISODE=<seed> [CHAOS_SLOW=1]
// [CHAOS_CLI=1 for an episode of the command-line tool] [CHAOS_TRACE=1].
TEST(Chaos, OneEpisodeBySeed) {
    const char* seed = std::getenv("CHAOS_EPISODE");
    if (!seed) GTEST_SKIP() << "CHAOS_EPISODE not set";
    SetAnsiCodePage(1252);
    const uint32_t number = static_cast<uint32_t>(std::stoul(seed));
    const bool slow = std::getenv("CHAOS_SLOW") != nullptr;
    const std::vector<std::string> faults =
        std::getenv("CHAOS_CLI") ? RunCliEpisode(number, slow).faults : RunEpisode(number, slow).faults;
    SetAnsiCodePage(CP_ACP);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
