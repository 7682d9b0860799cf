#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One randomized run of the command-line tool's `apply` or `watch`, in this
// process, over a simulated bus: random loggers with random faults, plugged,
// pulled and plugged again while it runs, and a random profile, valid or
// not. The tool must end (watch once told to stop) with a status of its
// table that agrees with the lines it printed, say only its own texts on
// standard error, and leave a logger it reports written holding what the
// profile asked.
//
// `slow` also allows the faults that wait out one of the tool's time-outs.
struct CliEpisodeOutcome {
    std::vector<std::string> faults;
    int status = -1;
    int written = 0;  // loggers reported written whose blocks were checked
};

CliEpisodeOutcome RunCliEpisode(uint32_t seed, bool slow);
