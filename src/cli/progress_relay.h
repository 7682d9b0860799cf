#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/in_place_line.h"

// "upgrading the firmware [#########           ] 45%": the line a terminal
// shows in place while an image is sent.
std::string ProgressLine(int percent);

// --all on a terminal: each worker tells its upgrade's progress on a pipe of
// its own (one percentage a line), and this shows it at once as one line per
// logger, updated in place ("<path>: upgrading the firmware [...] 45%") and
// ended at 100 %. The workers upgrade one logger at a time, so one line is
// open at a time; a line another writer wants to say first closes it.
class ProgressRelay {
public:
    ProgressRelay(std::ostream& err, std::vector<std::string> paths);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // The pipes' write ends, one per path, for the workers; false when a
    // pipe could not be made (the progress then comes with each worker's
    // other lines, as off a terminal).
    bool Open();
    const std::vector<int>& WriteEnds() const { return writeEnds_; }
    // Starts passing the workers' lines on.
    void Start();
    // Once every worker has ended: lets go of the write ends and waits for
    // the lines still in the pipes.
    void Finish();

    // Held while anything else writes `err`: an open progress line is
    // ended first.
    std::unique_lock<std::mutex> Lock();

private:
    void Relay();
    void Show(size_t worker, int percent);

    const std::vector<std::string> paths_;
    std::vector<int> readEnds_, writeEnds_;
    std::mutex mutex_;
    InPlaceLine line_;
    size_t openWorker_ = 0;  // whose line was shown last
    std::thread thread_;
};
