#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class StopRequests;

// The descriptor through which a worker of --all is handed its parent's guard.
constexpr int WORKER_GUARD_FD = 3;
// The descriptor on which a worker of --all tells its upgrade's progress
// while its parent shows it on a terminal: one percentage a line.
constexpr int WORKER_PROGRESS_FD = 4;
// The descriptor on which a worker of --all reads the profile its parent read.
constexpr int WORKER_PROFILE_FD = 5;

// A worker process that has ended: its exit status, or the signal that
// ended it, and what it wrote.
struct WorkerResult {
    int status = 0;
    int signal = 0;  // not 0: ended by this signal, and `status` means nothing
    int startError = 0;  // not 0: never started (the errno), and `status` means nothing
    std::string out;
    std::string err;
};

// Runs `program` once for each argument list, all at once, each in a process
// of its own, and waits for them all. Their output is kept apart (a file in
// memory each), so that one logger's lines never mix with another's. The
// count of stop requests on `stop` is passed on to the workers still running
// (ForwardStopRequests), which end as a run of their own would; this returns only once
// every worker has ended. `ended`, when given, is told of each worker (by its
// index) as soon as it has ended, with all it wrote, so that its logger's
// lines can be said while the others still work. `handedOn`, when not -1, is
// given to each worker as its descriptor WORKER_GUARD_FD; `progress[i]`,
// when given, to worker i as its WORKER_PROGRESS_FD; `profile`, when not -1,
// to each as its WORKER_PROFILE_FD.
std::vector<WorkerResult> RunWorkers(const std::string& program, const std::vector<std::vector<std::string>>& argvs,
                                     const StopRequests* stop = nullptr,
                                     const std::function<void(size_t, const WorkerResult&)>& ended = nullptr,
                                     int handedOn = -1, const std::vector<int>& progress = {}, int profile = -1);

// The program file of this process, for starting copies of it.
std::string OwnProgram();
